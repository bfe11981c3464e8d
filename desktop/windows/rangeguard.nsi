; Rangeguard's setup program for 64-bit Windows, RangeguardSetup-<version>.exe, made by makensis from
; cmake/windows_installer.cmake, which defines VERSION (four numbers), STAGE (the staged files: bin\,
; share\rangeguard\, LICENSE.txt, README.md), LISTS (the lists of those files it writes) and OUTFILE.
;
; The install is for every user of the computer (it asks for an administrator): the programs in
; Program Files\Rangeguard\bin, their data in Program Files\Rangeguard\share\rangeguard (the layout by
; which a program knows it is installed, foundation/paths.hpp, so that each user's settings, logs and
; downloads go to %APPDATA%\Rangeguard and never beside the programs), the Start menu entries in the
; common Start menu, the flight file types and the uninstaller's entry under HKEY_LOCAL_MACHINE.
; `RangeguardSetup-<version>.exe /S` installs without a question (/D=<folder> chooses another folder);
; `Uninstall.exe /S` removes it likewise. Uninstalling removes every file, Start menu entry and registry
; key the install made, and nothing else: the users' settings, reports and downloads stay.
Unicode true
Target amd64-unicode
ManifestDPIAware true
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include "${LISTS}"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Rangeguard"
!define PUBLISHER "Rangeguard developers"
!define START_MENU "$SMPROGRAMS\Rangeguard"

Name "Rangeguard"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Rangeguard"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "Rangeguard ${VERSION}"
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${VERSION}"
VIAddVersionKey /LANG=0 "ProductName" "Rangeguard"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "FileDescription" "Rangeguard ${VERSION} setup"
VIAddVersionKey /LANG=0 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=0 "LegalCopyright" "GNU General Public License, version 2 or later"

!define MUI_ABORTWARNING
!insertmacro MUI_PAGE_LICENSE "${STAGE}/LICENSE.txt"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
; The setup speaks the user's language when it is French, English otherwise.
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "French"

LangString NEED_ADMIN ${LANG_ENGLISH} "Rangeguard is installed for all the users of this computer: run its setup as an administrator."
LangString NEED_ADMIN ${LANG_FRENCH} "Rangeguard s'installe pour tous les utilisateurs de cet ordinateur : lancez son installation en tant qu'administrateur."
; The Start menu entries, named as the Linux desktop entries name them (desktop/*.desktop).
LangString ENTRY_SETTINGS ${LANG_ENGLISH} "Rangeguard settings"
LangString ENTRY_SETTINGS ${LANG_FRENCH} "Configuration de Rangeguard"
LangString ENTRY_MAP_AREA ${LANG_ENGLISH} "Rangeguard map area"
LangString ENTRY_MAP_AREA ${LANG_FRENCH} "Zone de carte de Rangeguard"
LangString ENTRY_MANUAL ${LANG_ENGLISH} "Rangeguard manual"
LangString ENTRY_MANUAL ${LANG_FRENCH} "Manuel de Rangeguard"
LangString MANUAL_FILE ${LANG_ENGLISH} "Rangeguard_EN.html"
LangString MANUAL_FILE ${LANG_FRENCH} "Rangeguard_FR.html"
LangString TYPE_IGC ${LANG_ENGLISH} "IGC flight"
LangString TYPE_IGC ${LANG_FRENCH} "Vol IGC"
LangString TYPE_FTR ${LANG_ENGLISH} "Condor flight track"
LangString TYPE_FTR ${LANG_FRENCH} "Trace de vol Condor"

; ---- The flight file types ----------------------------------------------------------------------------
; A type (.igc, .ftr) opened by the window: a class of our own (PROGID) that opens it with rangeguard.exe,
; named among the type's "Open with" classes; the type's default only when it has none, so that a program
; the user already opens it with keeps it.
!macro ASSOCIATE EXT PROGID DESCRIPTION
  WriteRegStr HKLM "Software\Classes\${PROGID}" "" "${DESCRIPTION}"
  WriteRegStr HKLM "Software\Classes\${PROGID}\DefaultIcon" "" "$INSTDIR\bin\rangeguard.exe,0"
  WriteRegStr HKLM "Software\Classes\${PROGID}\shell\open\command" "" '"$INSTDIR\bin\rangeguard.exe" "%1"'
  WriteRegStr HKLM "Software\Classes\${EXT}\OpenWithProgids" "${PROGID}" ""
  ReadRegStr $0 HKLM "Software\Classes\${EXT}" ""
  ${If} $0 == ""
    WriteRegStr HKLM "Software\Classes\${EXT}" "" "${PROGID}"
  ${EndIf}
!macroend
; Undoes ASSOCIATE: the type's key goes only when nothing but ours was in it.
!macro UNASSOCIATE EXT PROGID
  DeleteRegKey HKLM "Software\Classes\${PROGID}"
  DeleteRegValue HKLM "Software\Classes\${EXT}\OpenWithProgids" "${PROGID}"
  DeleteRegKey /ifempty HKLM "Software\Classes\${EXT}\OpenWithProgids"
  ReadRegStr $0 HKLM "Software\Classes\${EXT}" ""
  ${If} $0 == "${PROGID}"
    DeleteRegValue HKLM "Software\Classes\${EXT}" ""
  ${EndIf}
  DeleteRegKey /ifempty HKLM "Software\Classes\${EXT}"
!macroend

; An earlier copy goes first, by its own uninstaller (waited for, and kept from copying itself away by
; _?=): no file of it outlives this copy's uninstall, and a copy moved to another folder leaves none behind.
!macro REMOVE_EARLIER_COPY FOLDER
  ${If} ${FileExists} "${FOLDER}\Uninstall.exe"
    DetailPrint "Removing the copy in ${FOLDER}"
    ExecWait '"${FOLDER}\Uninstall.exe" /S _?=${FOLDER}'
    Delete "${FOLDER}\Uninstall.exe"
    RMDir "${FOLDER}"
  ${EndIf}
!macroend

Function .onInit
  SetShellVarContext all
  UserInfo::GetAccountType
  Pop $0
  ${If} $0 != "Admin"
    MessageBox MB_ICONSTOP|MB_OK "$(NEED_ADMIN)" /SD IDOK
    SetErrorLevel 740
    Quit
  ${EndIf}
FunctionEnd

Section "Rangeguard"
  SectionIn RO
  SetShellVarContext all
  ReadRegStr $1 HKLM "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $1 != ""
  ${AndIf} $1 != $INSTDIR
    !insertmacro REMOVE_EARLIER_COPY "$1"
  ${EndIf}
  !insertmacro REMOVE_EARLIER_COPY "$INSTDIR"

  !insertmacro INSTALL_FILES
  WriteUninstaller "$INSTDIR\Uninstall.exe"

  ; The Start menu entries start the programs in their own folder; what they write goes to the user's
  ; folders (%APPDATA%\Rangeguard) or where the user chooses.
  CreateDirectory "${START_MENU}"
  SetOutPath "$INSTDIR\bin"
  !ifdef HAVE_rangeguard
    CreateShortcut "${START_MENU}\Rangeguard.lnk" "$INSTDIR\bin\rangeguard.exe"
  !endif
  !ifdef HAVE_rangeguard_setup
    CreateShortcut "${START_MENU}\$(ENTRY_SETTINGS).lnk" "$INSTDIR\bin\rangeguard-setup.exe"
  !endif
  !ifdef HAVE_rangeguard_map_setup
    CreateShortcut "${START_MENU}\$(ENTRY_MAP_AREA).lnk" "$INSTDIR\bin\rangeguard-map-setup.exe"
  !endif
  CreateShortcut "${START_MENU}\$(ENTRY_MANUAL).lnk" "$INSTDIR\share\rangeguard\Manual\$(MANUAL_FILE)"

  !ifdef HAVE_rangeguard
    !insertmacro ASSOCIATE ".igc" "Rangeguard.igc" "$(TYPE_IGC)"
    !insertmacro ASSOCIATE ".ftr" "Rangeguard.ftr" "$(TYPE_FTR)"
    ; Listed in "Open with" for its types.
    WriteRegStr HKLM "Software\Classes\Applications\rangeguard.exe" "FriendlyAppName" "Rangeguard"
    WriteRegStr HKLM "Software\Classes\Applications\rangeguard.exe\SupportedTypes" ".igc" ""
    WriteRegStr HKLM "Software\Classes\Applications\rangeguard.exe\SupportedTypes" ".ftr" ""
    WriteRegStr HKLM "Software\Classes\Applications\rangeguard.exe\shell\open\command" "" '"$INSTDIR\bin\rangeguard.exe" "%1"'
  !endif

  ; The entry in Windows' list of programs.
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Rangeguard"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  !ifdef HAVE_rangeguard
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\bin\rangeguard.exe,0"
  !endif
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0

  ; Explorer learns of the file types.
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
SectionEnd

Function un.onInit
  SetShellVarContext all
  UserInfo::GetAccountType
  Pop $0
  ${If} $0 != "Admin"
    MessageBox MB_ICONSTOP|MB_OK "$(NEED_ADMIN)" /SD IDOK
    SetErrorLevel 740
    Quit
  ${EndIf}
FunctionEnd

Section "Uninstall"
  SetShellVarContext all
  ; The files the install put, each by name, and then their folders when nothing else is left in them:
  ; a file the user put there stays, with its folder.
  !insertmacro UNINSTALL_FILES
  RMDir "$INSTDIR\bin"
  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR"

  ; The Start menu entries under the names of either language the install may have used.
  Delete "${START_MENU}\Rangeguard.lnk"
  Delete "${START_MENU}\Rangeguard settings.lnk"
  Delete "${START_MENU}\Configuration de Rangeguard.lnk"
  Delete "${START_MENU}\Rangeguard map area.lnk"
  Delete "${START_MENU}\Zone de carte de Rangeguard.lnk"
  Delete "${START_MENU}\Rangeguard manual.lnk"
  Delete "${START_MENU}\Manuel de Rangeguard.lnk"
  RMDir "${START_MENU}"

  !insertmacro UNASSOCIATE ".igc" "Rangeguard.igc"
  !insertmacro UNASSOCIATE ".ftr" "Rangeguard.ftr"
  DeleteRegKey HKLM "Software\Classes\Applications\rangeguard.exe"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
SectionEnd
