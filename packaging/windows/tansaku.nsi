; SPDX-License-Identifier: MIT
; The Windows installer, Tansaku-<version>-setup.exe (64-bit, Unicode), built by
; packaging/windows/CMakeLists.txt with makensis. It installs, under Program Files\Tansaku:
;   Tansaku.exe        the program (when the build has it), and Tansaku.com, the way in
;                      from a console prompt (which finds it first)
;   Hikyaku.dll        the mail component for 64-bit hosts, registered in the 64-bit view
;   x86\Hikyaku.dll    the same for 32-bit hosts (SysWOW64\cscript.exe, 32-bit Office),
;                      registered in the 32-bit view by the 32-bit regsvr32
;   hikyaku.exe        the mail command
;   Tansaku.chm        the help file, and help\*.html for a PC without the help viewer
;   LICENSE.txt        the licence
; a Start menu folder, the entry of "Apps and Features" (Add/Remove Programs) and the
; uninstaller. The settings (%APPDATA%\Tansaku) and the passwords in the Credential Manager
; are the users' and stay when Tansaku is uninstalled.
;
; Defined by the build (makensis -D): VERSION, OUTFILE, HIKYAKU_DLL, HIKYAKU_DLL32,
; HIKYAKU_EXE, HELP_FILE, HELP_PAGES, LICENSE_FILE; PROGRAM and PROGRAM_CONSOLE when
; Tansaku.exe and Tansaku.com are built.

Unicode true
Target amd64-unicode
ManifestDPIAware true
SetCompressor /SOLID lzma

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "x64.nsh"
!include "FileFunc.nsh"

!define NAME "Tansaku"
!define PUBLISHER "Tansaku の開発者"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Tansaku"
!define MENU_FOLDER "$SMPROGRAMS\Tansaku"
!define REGSVR32_32 "$WINDIR\SysWOW64\regsvr32.exe"

Name "${NAME} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Tansaku"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
RequestExecutionLevel admin
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1041 "ProductName" "${NAME}"
VIAddVersionKey /LANG=1041 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1041 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1041 "FileDescription" "${NAME} ${VERSION} のセットアップ"
VIAddVersionKey /LANG=1041 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1041 "LegalCopyright" "Copyright © 2026 ${PUBLISHER}"

!define MUI_ABORTWARNING
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_LICENSE "${LICENSE_FILE}"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
; No "run Tansaku now" box: the program would run with the installer's administrator rights.
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Japanese"

Function .onInit
    ${IfNot} ${RunningX64}
        MessageBox MB_ICONSTOP "${NAME} は 64 ビット版の Windows が必要です。" /SD IDOK
        Abort
    ${EndIf}
    SetRegView 64
    SetShellVarContext all
FunctionEnd

Function un.onInit
    SetRegView 64
    SetShellVarContext all
FunctionEnd

Section "Tansaku" main
    SectionIn RO
    SetOutPath "$INSTDIR"
!ifdef PROGRAM
    File "/oname=Tansaku.exe" "${PROGRAM}"
!endif
!ifdef PROGRAM_CONSOLE
    File "/oname=Tansaku.com" "${PROGRAM_CONSOLE}"
!endif
    File "/oname=Hikyaku.dll" "${HIKYAKU_DLL}"
    File "/oname=hikyaku.exe" "${HIKYAKU_EXE}"
    File "/oname=Tansaku.chm" "${HELP_FILE}"
    File "/oname=LICENSE.txt" "${LICENSE_FILE}"
    SetOutPath "$INSTDIR\help"
    File "${HELP_PAGES}/*.html"
    SetOutPath "$INSTDIR\x86"
    File "/oname=Hikyaku.dll" "${HIKYAKU_DLL32}"
    SetOutPath "$INSTDIR"

    ; The uninstaller first, so that a failed registration below can be undone with it.
    WriteUninstaller "$INSTDIR\uninstall.exe"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${NAME}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
!ifdef PROGRAM
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\Tansaku.exe"
!endif
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
    ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0

    ; The mail component: the 64-bit DLL in this (64-bit) process, which writes the 64-bit
    ; view; the 32-bit one cannot load here, so the 32-bit regsvr32 registers it in the
    ; 32-bit view.
    ClearErrors
    RegDLL "$INSTDIR\Hikyaku.dll"
    ${If} ${Errors}
        MessageBox MB_ICONSTOP "Hikyaku.dll (64 ビット) を登録できませんでした。" /SD IDOK
        SetErrorLevel 3
        Abort
    ${EndIf}
    ExecWait '"${REGSVR32_32}" /s "$INSTDIR\x86\Hikyaku.dll"' $0
    ${If} $0 != 0
        MessageBox MB_ICONSTOP "Hikyaku.dll (32 ビット) を登録できませんでした (regsvr32: $0)。" /SD IDOK
        SetErrorLevel 3
        Abort
    ${EndIf}

    CreateDirectory "${MENU_FOLDER}"
!ifdef PROGRAM
    CreateShortCut "${MENU_FOLDER}\Tansaku.lnk" "$INSTDIR\Tansaku.exe"
!endif
    CreateShortCut "${MENU_FOLDER}\Tansaku ヘルプ.lnk" "$INSTDIR\Tansaku.chm"
SectionEnd

Section "Uninstall"
    ; Unregistered before the files go: each DLL takes out only its own view's keys, and
    ; the last one out the keys both share (the program identifier, the type library).
    ExecWait '"${REGSVR32_32}" /u /s "$INSTDIR\x86\Hikyaku.dll"'
    UnRegDLL "$INSTDIR\Hikyaku.dll"

    ; Only the files installed: anything else a user put in the folder stays, with it.
    Delete "$INSTDIR\Tansaku.exe"
    Delete "$INSTDIR\Tansaku.com"
    Delete "$INSTDIR\Hikyaku.dll"
    Delete "$INSTDIR\hikyaku.exe"
    Delete "$INSTDIR\Tansaku.chm"
    Delete "$INSTDIR\LICENSE.txt"
    Delete "$INSTDIR\help\*.html"
    RMDir "$INSTDIR\help"
    Delete "$INSTDIR\x86\Hikyaku.dll"
    RMDir "$INSTDIR\x86"
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"

    Delete "${MENU_FOLDER}\Tansaku.lnk"
    Delete "${MENU_FOLDER}\Tansaku ヘルプ.lnk"
    RMDir "${MENU_FOLDER}"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
