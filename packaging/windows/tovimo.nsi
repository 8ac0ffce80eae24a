; The Windows installer: tovimo.exe and its uninstaller under Program Files\Tovimo,
; a Start-menu shortcut and an entry in "Apps and features". /S runs it silently.
;
;   makensis -DVERSION=1.5.4 -DEXE=path\tovimo.exe -DICON=path\tovimo.ico
;            -DOUTFILE=path\tovimo-1.5.4-windows-x64-setup.exe tovimo.nsi
;
; scripts/package.sh passes these.

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma

!macro Required name
  !ifndef ${name}
    !error "pass -D${name}= (see scripts/package.sh)"
  !endif
!macroend
!insertmacro Required VERSION
!insertmacro Required EXE
!insertmacro Required ICON
!insertmacro Required OUTFILE

!include LogicLib.nsh

!define PRODUCT "Tovimo 小学数学出题机"
!define PUBLISHER "Tovimo 开发组"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Tovimo"
; The program's window title: while a window of this title is open, the
; program runs and its files must not be replaced or removed.
!define WINDOW_TITLE "Tovimo-小学数学出题机v${VERSION}"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
Icon "${ICON}"
UninstallIcon "${ICON}"
InstallDir "$PROGRAMFILES64\Tovimo"
RequestExecutionLevel admin
ManifestDPIAware true
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=0 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=0 "FileDescription" "${PRODUCT} 安装程序"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "LegalCopyright" "© 2024 ${PUBLISHER}"

LoadLanguageFile "${NSISDIR}\Contrib\Language files\SimpChinese.nlf"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

!macro RefuseWhileRunning what
  FindWindow $0 "" "${WINDOW_TITLE}"
  ${If} $0 <> 0
    MessageBox MB_OK|MB_ICONSTOP "${PRODUCT} 正在运行，请先关闭它再${what}。" /SD IDOK
    Abort
  ${EndIf}
!macroend

Function .onInit
  SetRegView 64
  SetShellVarContext all
  !insertmacro RefuseWhileRunning "安装"
FunctionEnd

Section "Tovimo"
  SetOutPath "$INSTDIR"
  File "/oname=tovimo.exe" "${EXE}"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\tovimo.exe" "" "$INSTDIR\tovimo.exe" 0

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\tovimo.exe,0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "URLInfoAbout" "https://example.org/tovimo"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  SectionGetSize 0 $0
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Function un.onInit
  SetRegView 64
  SetShellVarContext all
  !insertmacro RefuseWhileRunning "卸载"
FunctionEnd

; Removes only what the installer put there; the workbooks in C:\数学题 stay.
Section "Uninstall"
  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  Delete "$INSTDIR\tovimo.exe"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
