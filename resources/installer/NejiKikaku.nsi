; The per-user installer of the Windows program (NSIS 3.08, Unicode, 64-bit stub).
; scripts/package-windows.sh builds it in two runs of makensis:
;   1. the uninstaller: makensis -INPUTCHARSET UTF8 -DVERSION=<the project's> -DICON=…\MAINICON.ico
;      -DWIZARD=…\wizard.bmp -DUNINSTALLER_OUT=…\Uninstall.exe [-DSIGN=…/sign-windows.sh]
;      -DOUTFILE=<a file thrown away> NejiKikaku.nsi
;   2. the installer: makensis … -DEXE=…\NejiKikaku.exe -DLICENSE=…\LICENSE.txt
;      -DUNINSTALLER=…\Uninstall.exe -DOUTFILE=…\setup.exe NejiKikaku.nsi
; The uninstaller is made first, so that it has a version record of its own (an uninstaller
; that the installer writes takes the installer's), and the installer copies it as a file
; like the others: the space the directory page says the program needs and the size in the
; installed apps are the same figure, the uninstaller included.
; It needs no administrator rights: the program goes to %LOCALAPPDATA%\Programs\NejiKikaku,
; the Start-menu entry to the user's own Start menu, the uninstall entry to HKCU.
; /S installs silently; the uninstaller takes /S too. A newer installed version is never
; replaced by an older one: the installer says so and exits with status 2. An installed
; version is replaced only after a page that says what is installed and what replaces it.
; The uninstall entry runs the uninstaller in place (_?=), so that whoever runs it waits for it
; and gets its exit code: 2 when it is refused (the program is running), with nothing removed.

Unicode true
Target amd64-unicode
RequestExecutionLevel user
ManifestDPIAware true
SetCompressor /SOLID lzma

!ifdef UNINSTALLER_OUT
  !ifndef VERSION | ICON | WIZARD | OUTFILE
    !error "define VERSION, ICON, WIZARD and OUTFILE (scripts/package-windows.sh does)"
  !endif
!else ifndef VERSION | EXE | LICENSE | ICON | WIZARD | UNINSTALLER | OUTFILE
  !error "define VERSION, EXE, LICENSE, ICON, WIZARD, UNINSTALLER and OUTFILE (scripts/package-windows.sh does)"
!endif

; The program's own record says the same (resources/version.rc.in).
!define PRODUCT "ネジ規格"
!define PUBLISHER "NejiKikaku project"
!define COPYRIGHT "Copyright © 2026 the ネジ規格 contributors, MIT License"
!define HOMEPAGE "https://nejikikaku.jp/"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\NejiKikaku"
!define SHORTCUT "$SMPROGRAMS\${PRODUCT}.lnk"
; The end of the name of an uninstallation's marker in %TEMP%, which stands while its helper
; may still delete its files.
!define PENDING ".NejiKikaku-uninstallation"

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "FileFunc.nsh"
!include "WordFunc.nsh"
!include "nsDialogs.nsh"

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
VIAddVersionKey /LANG=0 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=0 "LegalCopyright" "${COPYRIGHT}"
!ifdef UNINSTALLER_OUT
  ; The record the uninstaller is made with.
  VIAddVersionKey /LANG=0 "FileDescription" "${PRODUCT} アンインストーラー"
  VIAddVersionKey /LANG=0 "OriginalFilename" "Uninstall.exe"
  VIAddVersionKey /LANG=0 "InternalName" "Uninstall"
!else
  VIAddVersionKey /LANG=0 "FileDescription" "${PRODUCT} ${VERSION} セットアップ (x64)"
  VIAddVersionKey /LANG=0 "OriginalFilename" "NejiKikaku-${VERSION}-x64-setup.exe"
  VIAddVersionKey /LANG=0 "InternalName" "NejiKikaku-setup"
!endif

; The program's icon, and its picture on the finish page (NSIS's own otherwise).
!ifdef UNINSTALLER_OUT
  !define MUI_UNICON "${ICON}"
  !define MUI_UNWELCOMEFINISHPAGE_BITMAP "${WIZARD}"
!else
  !define MUI_ICON "${ICON}"
  !define MUI_WELCOMEFINISHPAGE_BITMAP "${WIZARD}"
  !define MUI_ABORTWARNING
!endif

!ifdef UNINSTALLER_OUT
  ; The uninstaller, signed where signing is on (SIGN: scripts/sign-windows.sh, which does
  ; nothing unless a maintainer has switched it on), kept for the installer's run.
  !ifdef SIGN
    !uninstfinalize 'bash "${SIGN}" "%1" && cp "%1" "${UNINSTALLER_OUT}"' = 0
  !else
    !uninstfinalize 'cp "%1" "${UNINSTALLER_OUT}"' = 0
  !endif
  !insertmacro MUI_UNPAGE_CONFIRM
  !insertmacro MUI_UNPAGE_INSTFILES
!else
  !ifdef SIGN
    !finalize 'bash "${SIGN}" "%1"' = 0
  !endif
  ; A first installation asks where to; an upgrade says what it replaces.
  !define MUI_PAGE_CUSTOMFUNCTION_PRE SkipDirectoryOnUpgrade
  !insertmacro MUI_PAGE_DIRECTORY
  Page custom UpgradePage
  !insertmacro MUI_PAGE_INSTFILES
  !define MUI_FINISHPAGE_RUN "$INSTDIR\NejiKikaku.exe"
  !insertmacro MUI_PAGE_FINISH
!endif

; The first language is the one for systems whose language is neither.
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "Japanese"

!ifdef UNINSTALLER_OUT

LangString UnFileInUse ${LANG_ENGLISH} \
  "$INSTDIR\NejiKikaku.exe cannot be removed; is ${PRODUCT} still running?$\r$\n$\r$\n\
Close it and choose Retry, or Cancel to leave it installed."
LangString UnFileInUse ${LANG_JAPANESE} \
  "$INSTDIR\NejiKikaku.exe を削除できません。${PRODUCT} が起動していないか確かめてください。$\r$\n$\r$\n\
閉じてから「再試行」を、アンインストールしない場合は「キャンセル」を選んでください。"

Var Marker

Section "Install"
  ; Never run: the installer of this run only makes the uninstaller.
  WriteUninstaller "$TEMP\Uninstall.exe"
SectionEnd

Section "Uninstall"
  ; The running program's file cannot be deleted: Retry tries again once it is closed; Cancel
  ; (and a silent uninstallation) removes nothing, and the exit code is 2.
  ${Do}
    ClearErrors
    Delete "$INSTDIR\NejiKikaku.exe"
    ${IfNot} ${Errors}
      ${ExitDo}
    ${EndIf}
    StrCpy $2 cancel
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$(UnFileInUse)" /SD IDCANCEL IDCANCEL +2
    StrCpy $2 retry
    ${If} $2 == cancel
      SetErrorLevel 2
      Quit
    ${EndIf}
  ${Loop}
  Delete "$INSTDIR\LICENSE.txt"
  Delete "${SHORTCUT}"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  ${If} "$EXEDIR" != "$INSTDIR"
    Delete "$INSTDIR\Uninstall.exe"
  ${EndIf}
  RMDir "$INSTDIR"
  ; The uninstaller that runs cannot delete its own file ($EXEPATH: Uninstall.exe run in place,
  ; as the uninstall entry does, or, started without _?=, NSIS's copy of it in a folder of its
  ; own in %TEMP%), nor keep its handle on it from being taken for another: a hidden helper
  ; deletes it once this uninstaller has ended (see un.onUninstSuccess). Until then a marker
  ; of this uninstallation stands in %TEMP%, and an installation started meanwhile waits for
  ; the helper to finish before it copies anything (WaitForUninstallations), so the helper
  ; never meets a newer installation's files. The window closes when the work is done, so
  ; that the helper follows at once.
  SetDetailsPrint none
  SetOutPath "$TEMP"
  GetTempFileName $0
  Rename $0 "$0${PENDING}"
  StrCpy $Marker "$0${PENDING}"
  SetDetailsPrint both
  SetAutoClose true
SectionEnd

; The helper: it tries to delete the uninstaller's file once a second, for half a minute,
; then removes the folders (each only if empty: the user may have chosen a folder that holds
; other files); and the marker in any case. Neither process keeps a folder of the
; installation as its current one.
Function un.onUninstSuccess
  ${If} $Marker != ""
    SetDetailsPrint none
    ExecShell "" "$SYSDIR\cmd.exe" '/d /q /c ((for /l %i in (1,1,30) do (if exist "$EXEPATH" (del /f /q "$EXEPATH" & ping -n 2 127.0.0.1) else (rmdir "$EXEDIR" & rmdir "$INSTDIR" & del /f /q "$Marker" & exit))) & del /f /q "$Marker") >nul 2>&1' SW_HIDE
  ${EndIf}
FunctionEnd

!else

LangString NewerInstalled ${LANG_ENGLISH} \
  "${PRODUCT} $0 is already installed, which is newer than this version (${VERSION}). \
To go back to ${VERSION}, uninstall $0 first."
LangString NewerInstalled ${LANG_JAPANESE} \
  "${PRODUCT} の新しいバージョン $0 がインストールされています (このインストーラーは ${VERSION})。\
${VERSION} に戻すには、先に $0 をアンインストールしてください。"
LangString FileInUse ${LANG_ENGLISH} \
  "$INSTDIR\$1 cannot be replaced; is ${PRODUCT} still running?$\r$\n$\r$\n\
Close it and choose Retry, or Cancel to end the installation without changing anything."
LangString FileInUse ${LANG_JAPANESE} \
  "$INSTDIR\$1 を置き換えられません。${PRODUCT} が起動していないか確かめてください。$\r$\n$\r$\n\
閉じてから「再試行」を、何も変えずにインストールを終える場合は「キャンセル」を選んでください。"
LangString UpgradeTitle ${LANG_ENGLISH} "Upgrade ${PRODUCT}"
LangString UpgradeTitle ${LANG_JAPANESE} "${PRODUCT}のアップグレード"
LangString UpgradeSubtitle ${LANG_ENGLISH} "The version installed is replaced by this one."
LangString UpgradeSubtitle ${LANG_JAPANESE} "インストールされているバージョンをこのバージョンに置き換えます。"
LangString ReinstallTitle ${LANG_ENGLISH} "Reinstall ${PRODUCT}"
LangString ReinstallTitle ${LANG_JAPANESE} "${PRODUCT}の再インストール"
LangString ReinstallSubtitle ${LANG_ENGLISH} "The version installed is installed again."
LangString ReinstallSubtitle ${LANG_JAPANESE} "インストールされているバージョンをもう一度インストールします。"
LangString UpgradeText ${LANG_ENGLISH} \
  "${PRODUCT} $InstalledVersion is installed in$\r$\n$INSTDIR$\r$\n$\r$\n\
Choose Upgrade to replace it with ${PRODUCT} ${VERSION}."
LangString UpgradeText ${LANG_JAPANESE} \
  "${PRODUCT} $InstalledVersion が次のフォルダーにインストールされています。$\r$\n$INSTDIR$\r$\n$\r$\n\
「更新」を選ぶと、${PRODUCT} ${VERSION} に置き換えます。"
LangString ReinstallText ${LANG_ENGLISH} \
  "${PRODUCT} ${VERSION} is already installed in$\r$\n$INSTDIR$\r$\n$\r$\n\
Choose Reinstall to install its files again."
LangString ReinstallText ${LANG_JAPANESE} \
  "${PRODUCT} ${VERSION} はすでに次のフォルダーにインストールされています。$\r$\n$INSTDIR$\r$\n$\r$\n\
「インストール」を選ぶと、ファイルをもう一度インストールします。"
LangString UpgradeButton ${LANG_ENGLISH} "&Upgrade"
; (Japanese buttons hold six full-width characters.)
LangString UpgradeButton ${LANG_JAPANESE} "更新(&U)"
LangString ReinstallButton ${LANG_ENGLISH} "&Reinstall"
LangString ReinstallButton ${LANG_JAPANESE} "インストール"
; The Start-menu entry's description (the AppStream summary).
LangString ShortcutDescription ${LANG_ENGLISH} "Dimensions of metric bolts and hexagon nuts by thread size"
LangString ShortcutDescription ${LANG_JAPANESE} "メートルねじのボルト・ナット寸法"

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

; Before anything is copied over an installed version: what is installed, where, and what
; replaces it; its button says so (Upgrade, or Reinstall for the same version).
Function UpgradePage
  ${If} $InstalledVersion == ""
    Abort
  ${EndIf}
  ${If} $InstalledVersion == "${VERSION}"
    !insertmacro MUI_HEADER_TEXT "$(ReinstallTitle)" "$(ReinstallSubtitle)"
  ${Else}
    !insertmacro MUI_HEADER_TEXT "$(UpgradeTitle)" "$(UpgradeSubtitle)"
  ${EndIf}
  nsDialogs::Create 1018
  Pop $0
  ${If} $0 == error
    Abort
  ${EndIf}
  ${If} $InstalledVersion == "${VERSION}"
    ${NSD_CreateLabel} 0 0 100% 100% "$(ReinstallText)"
    Pop $0
    GetDlgItem $0 $HWNDPARENT 1
    SendMessage $0 ${WM_SETTEXT} 0 "STR:$(ReinstallButton)"
  ${Else}
    ${NSD_CreateLabel} 0 0 100% 100% "$(UpgradeText)"
    Pop $0
    GetDlgItem $0 $HWNDPARENT 1
    SendMessage $0 ${WM_SETTEXT} 0 "STR:$(UpgradeButton)"
  ${EndIf}
  nsDialogs::Show
FunctionEnd

; Copies one file. One that cannot be replaced (the program still running): Retry tries
; again once it is closed; Cancel (and a silent installation) ends the installation with
; status 2, the old file left as it was. The program is the first file copied, so a
; cancelled installation has changed nothing.
!macro InstallFile SOURCE NAME
  StrCpy $1 "${NAME}"
  ${Do}
    ClearErrors
    File "/oname=${NAME}" "${SOURCE}"
    ${IfNot} ${Errors}
      ${ExitDo}
    ${EndIf}
    StrCpy $2 cancel
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$(FileInUse)" /SD IDCANCEL IDCANCEL +2
    StrCpy $2 retry
    ${If} $2 == cancel
      SetErrorLevel 2
      Quit
    ${EndIf}
  ${Loop}
!macroend

; Waits while an uninstallation's helper may still delete its files (see the section
; Uninstall): no helper lives longer than half a minute, so after 40 s a marker is one left by
; a helper that was ended, and goes.
Function WaitForUninstallations
  StrCpy $R1 0
  ${Do}
    FindFirst $R2 $R3 "$TEMP\*${PENDING}"
    FindClose $R2
    ${If} $R3 == ""
      ${ExitDo}
    ${EndIf}
    ${If} $R1 >= 160
      Delete "$TEMP\*${PENDING}"
      ${ExitDo}
    ${EndIf}
    Sleep 250
    IntOp $R1 $R1 + 1
  ${Loop}
FunctionEnd

Section "Install" SecInstall
  Call WaitForUninstallations
  SetOutPath "$INSTDIR"
  SetOverwrite try
  !insertmacro InstallFile "${EXE}" "NejiKikaku.exe"
  !insertmacro InstallFile "${LICENSE}" "LICENSE.txt"
  !insertmacro InstallFile "${UNINSTALLER}" "Uninstall.exe"
  SetOverwrite on

  CreateShortcut "${SHORTCUT}" "$INSTDIR\NejiKikaku.exe" "" "$INSTDIR\NejiKikaku.exe" 0 SW_SHOWNORMAL "" \
    "$(ShortcutDescription)"

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\NejiKikaku.exe,0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "URLInfoAbout" "${HOMEPAGE}"
  ${GetTime} "" "L" $0 $1 $2 $3 $4 $5 $6
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallDate" "$2$1$0"
  ; _?= runs the uninstaller where it is instead of from a copy in %TEMP%: whoever runs it
  ; waits for it and gets its exit code, and nothing is left in %TEMP% (see the section
  ; Uninstall for how Uninstall.exe goes).
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe" _?=$INSTDIR'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S _?=$INSTDIR'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ; The figure the directory page gives as the space required: the files' sizes, each in
  ; whole KiB.
  SectionGetSize ${SecInstall} $0
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

!endif
