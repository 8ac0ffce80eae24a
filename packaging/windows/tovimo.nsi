; The Windows installer, in Chinese with the modern pages: welcome, for whom
; (only when run with administrator rights), components (the desktop shortcut,
; ticked), folder, progress, finish with "运行 Tovimo" ticked.
;
; For all users: Program Files\Tovimo, the common Start menu and desktop, the
; "Apps and features" entry under HKLM. Just for the current user, the only
; choice of a standard user (no UAC prompt): %LOCALAPPDATA%\Programs\Tovimo,
; the user's Start menu and desktop, the entry under HKCU.
; Silent: /S, with /AllUsers or /CurrentUser to choose; without either, the
; scope of an earlier install, else all users when the rights allow.
; Installing over an earlier install of that scope replaces it in its folder.
; An earlier install of the other scope is uninstalled first (silently; the
; workbooks stay), so one copy, one entry and one set of shortcuts remain. A
; standard user cannot remove an install for all users: with one present, the
; installer says where it is and installs nothing (exit code 3).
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

!define PRODUCT "Tovimo 小学数学出题机"
!define PUBLISHER "Tovimo 开发组"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Tovimo"
!define SHORTCUT "${PRODUCT}.lnk"
; While the program's window is open, its files must not be replaced or
; removed. Found by its class, whatever the running version; by this
; version's title too.
!define WINDOW_CLASS "TovimoMainWindow"
!define WINDOW_TITLE "Tovimo-小学数学出题机v${VERSION}"

; Both scopes, the for-whom page only with administrator rights, and the
; folder and scope of an earlier install read back from its uninstall entry.
!define MULTIUSER_EXECUTIONLEVEL Highest
!define MULTIUSER_MUI
!define MULTIUSER_INSTALLMODE_COMMANDLINE
!define MULTIUSER_USE_PROGRAMFILES64
!define MULTIUSER_INSTALLMODE_INSTDIR Tovimo
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_KEY "${UNINSTALL_KEY}"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_VALUENAME InstallLocation
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_KEY "${UNINSTALL_KEY}"
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_VALUENAME InstallLocation
!define MULTIUSER_INSTALLMODE_FUNCTION ScopeChosen
!define MULTIUSER_INSTALLMODEPAGE_SHOWUSERNAME
!define MULTIUSER_INIT_TEXT_ALLUSERSNOTPOSSIBLE \
  "这个账户没有管理员权限，不能为本机所有用户安装。$\r$\n去掉 /AllUsers 只为自己安装，或请管理员来安装。"
!include MultiUser.nsh
!include MUI2.nsh
!include LogicLib.nsh

Name "${PRODUCT}"
OutFile "${OUTFILE}"
BrandingText "${PRODUCT} ${VERSION}"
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

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_COMPONENTSPAGE_NODESC

!insertmacro MUI_PAGE_WELCOME
!insertmacro MULTIUSER_PAGE_INSTALLMODE
!define MUI_PAGE_CUSTOMFUNCTION_SHOW InstallButtonOnUpgrade
!insertmacro MUI_PAGE_COMPONENTS
!define MUI_PAGE_CUSTOMFUNCTION_PRE SkipFolderOnUpgrade
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "运行 Tovimo"
!define MUI_FINISHPAGE_RUN_FUNCTION RunProgram
!insertmacro MUI_PAGE_FINISH

!define MUI_UNCONFIRMPAGE_TEXT_TOP \
  "将从下面的文件夹卸载 $(^NameDA)。$\r$\nC:\数学题 里已经生成的题目文件，和 %APPDATA%\Tovimo 里保存的自选组合与设置，都会保留，不会删除。"
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "SimpChinese"

; Asked again after 重试, until the window is gone or the user cancels.
!macro RefuseWhileRunning what
  ${Do}
    FindWindow $0 "${WINDOW_CLASS}"
    ${If} $0 = 0
      FindWindow $0 "" "${WINDOW_TITLE}"
    ${EndIf}
    ${If} $0 = 0
      ${Break}
    ${EndIf}
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION \
      "${PRODUCT} 正在运行，请先关闭它，再点“重试”${what}。" /SD IDCANCEL IDRETRY +2
    Abort
  ${Loop}
!macroend

; A folder given with /D=, which MultiUser.nsh would overwrite.
Var FolderAsked

Function .onInit
  SetRegView 64
  StrCpy $FolderAsked $INSTDIR
  !insertmacro MULTIUSER_INIT
!ifdef TEST_AS_STANDARD_USER
  ; Only in the installer scripts/test-windows-install.sh makes: Wine runs
  ; every program as an administrator, so the test has it taken as a standard
  ; user's from here on.
  StrCpy $MultiUser.Privileges "User"
!endif
  !insertmacro RefuseWhileRunning "安装"
  ; A copy just for this user beside the one for everyone would be a second
  ; program, entry and set of shortcuts, and only an administrator can
  ; replace the one for everyone.
  ${If} $MultiUser.Privileges != "Admin"
  ${AndIf} $MultiUser.Privileges != "Power"
    ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
    ${If} $0 != ""
      MessageBox MB_OK|MB_ICONINFORMATION \
        "${PRODUCT} 已经为这台电脑的所有用户安装在 $0，可以直接使用，不需要再为自己安装。$\r$\n要升级，请管理员来安装。" \
        /SD IDOK
      SetErrorLevel 3
      Quit
    ${EndIf}
  ${EndIf}
FunctionEnd

; Runs whenever the scope is set. An earlier install of this scope keeps its
; folder; otherwise a folder given with /D= wins over the default.
Function ScopeChosen
  ${If} $MultiUser.InstDir == ""
  ${AndIf} $FolderAsked != ""
    StrCpy $INSTDIR $FolderAsked
  ${EndIf}
FunctionEnd

; Upgrading replaces the files where they are: moving them would leave the
; old folder behind.
Function SkipFolderOnUpgrade
  ${If} $MultiUser.InstDir != ""
    Abort
  ${EndIf}
FunctionEnd

; The components page installs at once when the folder page is skipped: its
; button says so.
Function InstallButtonOnUpgrade
  ${If} $MultiUser.InstDir != ""
    GetDlgItem $0 $HWNDPARENT 1
    SendMessage $0 ${WM_SETTEXT} 0 "STR:$(^InstallBtn)"
  ${EndIf}
FunctionEnd

; An earlier install of the other scope goes before this one is made: its own
; uninstaller, silently and kept in its folder (_?=) so that it can be waited
; for. It leaves C:\数学题 alone.
Function RemoveOtherScope
  ${If} $MultiUser.InstallMode == "AllUsers"
    ReadRegStr $0 HKCU "${UNINSTALL_KEY}" "InstallLocation"
  ${Else}
    ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
  ${EndIf}
  ${If} $0 == ""
    Return
  ${EndIf}
  DetailPrint "卸载之前安装在 $0 的 ${PRODUCT}"
  StrCpy $1 1
  ClearErrors
  ${If} ${FileExists} "$0\uninstall.exe"
    ExecWait '"$0\uninstall.exe" /S _?=$0' $1
  ${EndIf}
  ${If} ${Errors}
  ${OrIf} $1 <> 0
    MessageBox MB_OK|MB_ICONSTOP \
      "无法卸载之前安装在 $0 的 ${PRODUCT}。$\r$\n请先在“应用和功能”里卸载它，再运行这个安装程序。" \
      /SD IDOK
    SetErrorLevel 4
    Quit
  ${EndIf}
  ; Kept in place by _?=, so removed here.
  Delete "$0\uninstall.exe"
  RMDir "$0"
FunctionEnd

; Started from the finish page. Run by an administrator, the installer runs
; elevated, and so would the program it starts; Explorer starts it as the
; signed-in user instead, as a double click on the shortcut would.
Function RunProgram
  ${If} $MultiUser.Privileges == "Admin"
    Exec '"$WINDIR\explorer.exe" "$INSTDIR\tovimo.exe"'
  ${Else}
    Exec '"$INSTDIR\tovimo.exe"'
  ${EndIf}
FunctionEnd

Section "Tovimo" SecProgram
  SectionIn RO
  Call RemoveOtherScope
  SetOutPath "$INSTDIR"
  File "/oname=tovimo.exe" "${EXE}"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateShortcut "$SMPROGRAMS\${SHORTCUT}" "$INSTDIR\tovimo.exe" "" "$INSTDIR\tovimo.exe" 0

  ; SHCTX: HKLM for all users, HKCU for the current user (SetShellVarContext).
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\tovimo.exe,0"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "URLInfoAbout" "https://example.org/tovimo"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
  SectionGetSize ${SecProgram} $0
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Section "桌面快捷方式" SecDesktop
  CreateShortcut "$DESKTOP\${SHORTCUT}" "$INSTDIR\tovimo.exe" "" "$INSTDIR\tovimo.exe" 0
SectionEnd

; Unticked on an upgrade: the earlier install's desktop shortcut goes.
Section "-" SecNoDesktop
  ${IfNot} ${SectionIsSelected} ${SecDesktop}
    Delete "$DESKTOP\${SHORTCUT}"
  ${EndIf}
SectionEnd

; The scope is the one whose uninstall entry names this uninstaller's folder,
; whoever runs it.
Function un.onInit
  SetRegView 64
  !insertmacro MULTIUSER_UNINIT
  ReadRegStr $0 HKCU "${UNINSTALL_KEY}" "InstallLocation"
  ReadRegStr $1 HKLM "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $0 == $INSTDIR
    Call un.MultiUser.InstallMode.CurrentUser
  ${ElseIf} $1 == $INSTDIR
    ${If} $MultiUser.Privileges != "Admin"
    ${AndIf} $MultiUser.Privileges != "Power"
      MessageBox MB_OK|MB_ICONSTOP "${PRODUCT} 是为本机所有用户安装的，需要管理员来卸载。" /SD IDOK
      Quit
    ${EndIf}
    Call un.MultiUser.InstallMode.AllUsers
  ${EndIf}
  !insertmacro RefuseWhileRunning "卸载"
FunctionEnd

; Removes only what the installer put there; the workbooks in C:\数学题 stay.
Section "Uninstall"
  Delete "$SMPROGRAMS\${SHORTCUT}"
  Delete "$DESKTOP\${SHORTCUT}"
  Delete "$INSTDIR\tovimo.exe"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey SHCTX "${UNINSTALL_KEY}"
SectionEnd
