; The Windows installer of Corvane, made by tools/windows.sh with makensis from the folder of the zip:
; for the current user or for all users, a Start-menu shortcut, an uninstaller and an entry in Apps &
; Features. Silent with /S (and /CurrentUser or /AllUsers), for installing and for uninstalling.
; tools/windows.sh defines VERSION, STAGE (the folder of the zip), OUTFILE, and INSTALL_LIST and
; REMOVE_LIST, the commands that install and remove exactly the files of STAGE.
; A 64-bit installer, like the game it installs (and Wine without its 32-bit half runs only these).
Target amd64-unicode
SetCompressor /SOLID lzma
Name "Corvane"
OutFile "${OUTFILE}"
; The installed files keep the dates of the zip's files, the time of the last commit.
SetDateSave on

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Corvane"
!define PUBLISHER "The Corvane developers"

; For all users where the installer may write there, else for the current user; /AllUsers and
; /CurrentUser choose on the command line.
!define MULTIUSER_EXECUTIONLEVEL Highest
!define MULTIUSER_MUI
!define MULTIUSER_INSTALLMODE_COMMANDLINE
!define MULTIUSER_INSTALLMODE_INSTDIR "Corvane"
!define MULTIUSER_USE_PROGRAMFILES64
!include MultiUser.nsh
!include MUI2.nsh

!define MUI_ICON "corvane.ico"
!define MUI_UNICON "corvane.ico"
!insertmacro MUI_PAGE_WELCOME
!insertmacro MULTIUSER_PAGE_INSTALLMODE
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\corvane.exe"
!define MUI_FINISHPAGE_SHOWREADME "$INSTDIR\LEIA-ME.txt"
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "PortugueseBR"
!insertmacro MUI_LANGUAGE "English"

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=${LANG_PORTUGUESEBR} "ProductName" "Corvane"
VIAddVersionKey /LANG=${LANG_PORTUGUESEBR} "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=${LANG_PORTUGUESEBR} "LegalCopyright" "Copyright (c) 2026 ${PUBLISHER}"
VIAddVersionKey /LANG=${LANG_PORTUGUESEBR} "FileDescription" "Instalador do Corvane"
VIAddVersionKey /LANG=${LANG_PORTUGUESEBR} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_PORTUGUESEBR} "ProductVersion" "${VERSION}"

Function .onInit
    !insertmacro MULTIUSER_INIT
FunctionEnd

Function un.onInit
    !insertmacro MULTIUSER_UNINIT
FunctionEnd

Section "Corvane"
    SetOutPath "$INSTDIR"
    !include "${INSTALL_LIST}"
    ; uninstall.exe beside corvane.exe also tells the game it is installed: it then keeps the counts and
    ; the log in %APPDATA%\Corvane, never in the installed folder.
    WriteUninstaller "$INSTDIR\uninstall.exe"
    ; The shortcut starts the game in its folder, with its icon.
    SetOutPath "$INSTDIR"
    CreateShortcut "$SMPROGRAMS\Corvane.lnk" "$INSTDIR\corvane.exe" "" "$INSTDIR\corvane.exe" 0
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "Corvane"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\corvane.exe,0"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe" /$MultiUser.InstallMode'
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /$MultiUser.InstallMode /S'
    WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
    WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "EstimatedSize" ${SIZE_KB}
SectionEnd

Section "Uninstall"
    ; Exactly the installed files and folders; the player's counts in %APPDATA%\Corvane stay.
    !include "${REMOVE_LIST}"
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
    Delete "$SMPROGRAMS\Corvane.lnk"
    DeleteRegKey SHCTX "${UNINSTALL_KEY}"
SectionEnd
