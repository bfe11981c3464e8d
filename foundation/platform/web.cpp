// What the requests of web.hpp share on every system; the requests themselves are in web_posix.cpp
// (libcurl) and web_windows.cpp (WinHTTP).
#include "foundation/platform/web.hpp"

#include <string>

// Sends a request through the one library object the program shares, and turns the result a caller
// got back into a short English or French phrase, keeping no state of its own.
WebResult web_request(const WebRequest& req) { return WebLibrary::standard().request(req); }

std::string web_failure_text(const WebResult& r, bool fr) {
    // The status decides success, not the failure field, which starts as `other` in a fresh
    // WebResult.
    if (r.status == WebStatus::ok || r.status == WebStatus::not_modified) return {};
    switch (r.failure) {
    case WebFailure::none: return {};
    case WebFailure::http_status:
        // A code of 404 gives "the server answered HTTP 404".
        return (fr ? "le serveur a répondu HTTP " : "the server answered HTTP ") + std::to_string(r.http_code);
    case WebFailure::redirect_loop:
        return fr ? "trop de redirections (une boucle de redirections)" : "too many redirects (a redirect loop)";
    case WebFailure::unreachable: return fr ? "le serveur est injoignable" : "the server cannot be reached";
    case WebFailure::timed_out: return fr ? "pas de réponse complète à temps" : "no complete answer in time";
    case WebFailure::too_large: return fr ? "la réponse dépasse la taille permise" : "the answer is larger than allowed";
    case WebFailure::not_written:
        return fr ? "la réponse n'a pas pu être écrite dans le fichier" : "the answer could not be written to the file";
    case WebFailure::no_library:
        return fr ? "la bibliothèque de téléchargement libcurl n'a pas pu être chargée : installer le paquet Debian "
                    "libcurl4 (ou libcurl3-gnutls)"
                  : "the download library libcurl could not be loaded: install the Debian package libcurl4 (or "
                    "libcurl3-gnutls)";
    // Has no phrase of its own, so it leaves the switch for the general text below.
    case WebFailure::other: break;
    }
    // The appended reason is in English, even after the French words.
    return (fr ? "la requête a échoué : " : "the request failed: ") + r.error;
}
