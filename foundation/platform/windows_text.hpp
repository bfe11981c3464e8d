// Inside the program every path and text is UTF-8; the Windows calls of this folder take UTF-16. The
// conversion is made here, at the seam, and nowhere else (MultiByteToWideChar, WideCharToMultiByte).
// Also the errno value of the last Windows error, so that a failed call reads as on POSIX systems.
// Included by the Windows implementations of this folder only.
#pragma once

#include <string>

// UTF-8 to UTF-16 and back; an invalid sequence becomes U+FFFD.
std::wstring wide(const std::string& s);
std::string narrow(const std::wstring& w);
// The errno value of a Windows error code (GetLastError), and errno set from the last error.
int errno_of(unsigned long error);
void set_errno_from_last_error();
