; The per-user installer of the Windows program (NSIS 3, Unicode, 64-bit stub).
; scripts/package-windows.sh builds it:
;   makensis -INPUTCHARSET UTF8 -DVERSION=1.0.0 -DEXE=…\NejiKikaku.exe -DLICENSE=…\LICENSE
;            -DICON=…\MAINICON.ico -DOUTFILE=…\setup.exe NejiKikaku.nsi
; It needs no administrator rights: the program goes to %LOCALAPPDATA%\Programs\NejiKikaku,
; the Start-menu entry to the user's own Start menu, the uninstall entry to HKCU.
; /S installs silently; the uninstaller takes /S too. A newer installed version is never
; replaced by an older one: the installer says so and exits with status 2.

Unicode true
Target amd64-unicode
RequestExecutionLevel user
ManifestDPIAware true
SetCompressor /SOLID lzma

!ifndef VERSION | EXE | LICENSE | ICON | OUTFILE
  !error "define VERSION, EXE, LICENSE, ICON and OUTFILE (scripts/package-windows.sh does)"
!endif

!define PRODUCT "ネジ規格"
!define PUBLISHER "NejiKikaku project"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\NejiKikaku"
!define SHORTCUT "$SMPROGRAMS\${PRODUCT}.lnk"

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "FileFunc.nsh"
!include "WordFunc.nsh"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\NejiKikaku"
; An installed copy is upgraded where it is.
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"

VIProductVersion "${VERSION}.0"
VIFileVersion "${VERSION}.0"
VIAddVersionKey /LANG=0 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "FileDescription" "${PRODUCT} ${VERSION} (x64)"
VIAddVersionKey /LANG=0 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=0 "LegalCopyright" "MIT License"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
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
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Section "Uninstall"
  ClearErrors
  Delete "$INSTDIR\NejiKikaku.exe"
  ${If} ${Errors}
    MessageBox MB_OK|MB_ICONSTOP "$(UnFileInUse)" /SD IDOK
    SetErrorLevel 2
    Quit
  ${EndIf}
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\Uninstall.exe"
  ; Only an empty folder goes: the user may have chosen one that holds other files.
  RMDir "$INSTDIR"
  Delete "${SHORTCUT}"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
