; The per-user installer of the Windows program (NSIS 3.08, Unicode, 64-bit stub).
; scripts/package-windows.sh builds it:
;   makensis -INPUTCHARSET UTF8 -DVERSION=<the project's> -DEXE=…\NejiKikaku.exe
;            -DLICENSE=…\LICENSE.txt -DICON=…\MAINICON.ico -DWIZARD=…\wizard.bmp
;            [-DSIGN=…/sign-windows.sh] -DOUTFILE=…\setup.exe NejiKikaku.nsi
; It needs no administrator rights: the program goes to %LOCALAPPDATA%\Programs\NejiKikaku,
; the Start-menu entry to the user's own Start menu, the uninstall entry to HKCU.
; /S installs silently; the uninstaller takes /S too. A newer installed version is never
; replaced by an older one: the installer says so and exits with status 2.
; The uninstall entry runs the uninstaller in place (_?=), so that whoever runs it waits for it
; and gets its exit code: 2 when it is refused (the program is running), with nothing removed.

Unicode true
Target amd64-unicode
RequestExecutionLevel user
ManifestDPIAware true
SetCompressor /SOLID lzma

!ifndef VERSION | EXE | LICENSE | ICON | WIZARD | OUTFILE
  !error "define VERSION, EXE, LICENSE, ICON, WIZARD and OUTFILE (scripts/package-windows.sh does)"
!endif
; SIGN: a command that signs the file it is given (scripts/sign-windows.sh, which does nothing
; unless a maintainer has switched signing on): the uninstaller, before it goes into the
; installer, and the installer.
!ifdef SIGN
  !uninstfinalize 'bash "${SIGN}" "%1"'
  !finalize 'bash "${SIGN}" "%1"'
!endif

; The program's own record says the same (resources/version.rc.in).
!define PRODUCT "ネジ規格"
!define PUBLISHER "NejiKikaku project"
!define COPYRIGHT "Copyright (c) 2026 the ネジ規格 contributors, MIT License"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\NejiKikaku"
!define SHORTCUT "$SMPROGRAMS\${PRODUCT}.lnk"

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "FileFunc.nsh"
!include "WordFunc.nsh"

Name "${PRODUCT} ${VERSION}"
; The line at the foot of every page, instead of NSIS's own name and version.
BrandingText "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\NejiKikaku"
; An installed copy is upgraded where it is.
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"

VIProductVersion "${VERSION}.0"
VIFileVersion "${VERSION}.0"
VIAddVersionKey /LANG=0 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}.0"
VIAddVersionKey /LANG=0 "FileDescription" "${PRODUCT} ${VERSION} (x64)"
VIAddVersionKey /LANG=0 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=0 "LegalCopyright" "${COPYRIGHT}"

; The program's icon, and its picture on the finish page (NSIS's own otherwise).
!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_WELCOMEFINISHPAGE_BITMAP "${WIZARD}"
!define MUI_UNWELCOMEFINISHPAGE_BITMAP "${WIZARD}"
!define MUI_ABORTWARNING

!define MUI_PAGE_CUSTOMFUNCTION_PRE SkipDirectoryOnUpgrade
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\NejiKikaku.exe"
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

; The first language is the one for systems whose language is neither.
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "Japanese"

LangString NewerInstalled ${LANG_ENGLISH} \
  "${PRODUCT} $0 is already installed, which is newer than this version (${VERSION}). \
To go back to ${VERSION}, uninstall $0 first."
LangString NewerInstalled ${LANG_JAPANESE} \
  "${PRODUCT} の新しいバージョン $0 がインストールされています (このインストーラーは ${VERSION})。\
${VERSION} に戻すには、先に $0 をアンインストールしてください。"
LangString FileInUse ${LANG_ENGLISH} \
  "$INSTDIR\$1 cannot be replaced; is ${PRODUCT} still running? Close it and start the installer again."
LangString FileInUse ${LANG_JAPANESE} \
  "$INSTDIR\$1 を置き換えられません。${PRODUCT} が起動していないか確かめ、閉じてからもう一度インストールしてください。"
LangString UnFileInUse ${LANG_ENGLISH} \
  "$INSTDIR\NejiKikaku.exe cannot be removed; is ${PRODUCT} still running? Close it and uninstall again."
LangString UnFileInUse ${LANG_JAPANESE} \
  "$INSTDIR\NejiKikaku.exe を削除できません。${PRODUCT} が起動していないか確かめ、閉じてからもう一度アンインストールしてください。"

Var InstalledVersion

Function .onInit
  ReadRegStr $InstalledVersion HKCU "${UNINSTALL_KEY}" "DisplayVersion"
  ${If} $InstalledVersion != ""
    ; 2: the installed version is newer than this one.
    ${VersionCompare} "$InstalledVersion" "${VERSION}" $R0
    ${If} $R0 == 1
      StrCpy $0 $InstalledVersion
      MessageBox MB_OK|MB_ICONEXCLAMATION "$(NewerInstalled)" /SD IDOK
      SetErrorLevel 2
      Quit
    ${EndIf}
  ${EndIf}
FunctionEnd

Function SkipDirectoryOnUpgrade
  ${If} $InstalledVersion != ""
    Abort
  ${EndIf}
FunctionEnd

; Copies one file; a file that cannot be replaced (the program still running) stops the
; installation with a message and status 2 instead of leaving the old file behind.
!macro InstallFile SOURCE NAME
  ClearErrors
  File "/oname=${NAME}" "${SOURCE}"
  ${If} ${Errors}
    StrCpy $1 "${NAME}"
    MessageBox MB_OK|MB_ICONSTOP "$(FileInUse)" /SD IDOK
    SetErrorLevel 2
    Quit
  ${EndIf}
!macroend

Section "Install"
  SetOutPath "$INSTDIR"
  SetOverwrite try
  !insertmacro InstallFile "${EXE}" "NejiKikaku.exe"
  !insertmacro InstallFile "${LICENSE}" "LICENSE.txt"
  SetOverwrite on
  WriteUninstaller "$INSTDIR\Uninstall.exe"

  CreateShortcut "${SHORTCUT}" "$INSTDIR\NejiKikaku.exe" "" "$INSTDIR\NejiKikaku.exe" 0

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\NejiKikaku.exe,0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  ; _?= runs the uninstaller where it is instead of from a copy in %TEMP%: whoever runs it
  ; waits for it and gets its exit code, and nothing is left in %TEMP% (see the section
  ; Uninstall for how Uninstall.exe goes).
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe" _?=$INSTDIR'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S _?=$INSTDIR'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Section "Uninstall"
  ; The running program's file cannot be deleted: then nothing is removed, and the exit code
  ; is 2.
  ClearErrors
  Delete "$INSTDIR\NejiKikaku.exe"
  ${If} ${Errors}
    MessageBox MB_OK|MB_ICONSTOP "$(UnFileInUse)" /SD IDOK
    SetErrorLevel 2
    Quit
  ${EndIf}
  Delete "$INSTDIR\LICENSE.txt"
  Delete "${SHORTCUT}"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  ; The uninstaller that runs cannot delete its own file either. Run in place (_?=, as the
  ; uninstall entry does), that file is Uninstall.exe; started without _?=, NSIS runs a copy
  ; from a folder of its own in %TEMP%, and Uninstall.exe is deleted here. Either way a hidden
  ; cmd.exe deletes the running file once this uninstaller has ended (it tries once a second,
  ; for a minute), then its folder and the installation folder, each only if empty: the user
  ; may have chosen a folder that holds other files. Neither process keeps a folder of the
  ; installation as its current one.
  SetOutPath "$TEMP"
  ${If} "$EXEDIR" != "$INSTDIR"
    Delete "$INSTDIR\Uninstall.exe"
    RMDir "$INSTDIR"
  ${EndIf}
  ExecShell "" "$SYSDIR\cmd.exe" '/d /q /c for /l %i in (1,1,60) do (if exist "$EXEPATH" (del /f /q "$EXEPATH" & ping -n 2 127.0.0.1) else (rmdir "$EXEDIR" & rmdir "$INSTDIR" & exit)) >nul 2>&1' SW_HIDE
SectionEnd
