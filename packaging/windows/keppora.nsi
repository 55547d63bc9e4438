; Keppora's Windows installer (NSIS, 64-bit Unicode). scripts/windows/package.sh makes it:
;   makensis -DVERSION=0.1 -DSTAGE=<folder of the program and its libraries> -DOUTFILE=<exe>
; It installs the program and what it links into Program Files\Keppora, with a Start-menu
; entry 会员积分 and an uninstaller. The data is never in the program's folder unless a shop put
; it there: the uninstaller removes only the files it installed, by name, so every data folder
; (and a vip.ini beside the program) stays. /S installs and uninstalls without a question.

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin
ManifestDPIAware true

!include "MUI2.nsh"
!include "x64.nsh"

!ifndef VERSION
  !error "VERSION is not set"
!endif
!ifndef STAGE
  !error "STAGE is not set"
!endif
!ifndef OUTFILE
  !define OUTFILE "keppora-setup-${VERSION}.exe"
!endif

!define PRODUCT "Keppora"
!define MENU_NAME "会员积分"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Keppora"

Name "Keppora ${MENU_NAME}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Keppora"
InstallDirRegKey HKLM "Software\Keppora" "InstallDir"
BrandingText "Keppora ${VERSION}"

VIProductVersion "${VERSION}.0.0"
VIAddVersionKey /LANG=2052 "ProductName" "Keppora ${MENU_NAME}"
VIAddVersionKey /LANG=2052 "FileDescription" "Keppora ${MENU_NAME} 安装程序"
VIAddVersionKey /LANG=2052 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=2052 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=2052 "LegalCopyright" "Copyright (c) 2026 The Keppora developers"

!define MUI_ICON "${STAGE}\keppora.ico"
!define MUI_UNICON "${STAGE}\keppora.ico"
!insertmacro MUI_PAGE_LICENSE "${STAGE}\licenses\许可.txt"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "SimpChinese"

Function .onInit
  ${IfNot} ${RunningX64}
    MessageBox MB_ICONSTOP "Keppora 只能安装在 64 位的 Windows 上。"
    Abort
  ${EndIf}
  SetRegView 64
FunctionEnd

Function un.onInit
  SetRegView 64
FunctionEnd

Section "Keppora" SectionMain
  SectionIn RO
  SetOutPath "$INSTDIR"
  ; The list of files is made by package.sh from the stage, so the uninstaller removes exactly
  ; these and nothing else.
  !include "${STAGE}\..\install-files.nsh"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  ; The Start menu for every user of the computer.
  SetShellVarContext all
  CreateShortCut "$SMPROGRAMS\${MENU_NAME}.lnk" "$INSTDIR\keppora.exe" "" "$INSTDIR\keppora.exe" 0

  WriteRegStr HKLM "Software\Keppora" "InstallDir" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Keppora ${MENU_NAME}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Keppora"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\keppora.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  SetShellVarContext all
  Delete "$SMPROGRAMS\${MENU_NAME}.lnk"
  !include "${STAGE}\..\uninstall-files.nsh"
  Delete "$INSTDIR\uninstall.exe"
  ; Only empty folders go: a folder that still holds anything (a shop's vip.ini beside the
  ; program, its histories, its backups) stays with everything in it.
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  DeleteRegKey HKLM "Software\Keppora"
SectionEnd
