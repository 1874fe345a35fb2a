@echo off
rem Registers one of the package's two filters: the 64-bit build for 64-bit programs and
rem the 32-bit build for 32-bit programs. Both filters share one class identifier, so only
rem one of them can be registered at a time; the other one is unregistered first.
rem With "virtualcam" it also adds the filter's media source as a camera of Windows 11's own
rem camera stack, which lists no DirectShow filter; where Windows cannot (Windows 10) the
rem filter is installed all the same.
rem usage: install.cmd NX7Filter ^| Vantorel [virtualcam]
setlocal EnableExtensions DisableDelayedExpansion
set "here=%~dp0"
set "category={860BB310-5D01-11d0-BD3B-00A0C911CE86}"
if /i "%~1"=="NX7Filter" goto nx7filter
if /i "%~1"=="Vantorel" goto vantorel
:usage
echo usage: install.cmd NX7Filter ^| Vantorel [virtualcam] 1>&2
echo   NX7Filter: the filter over the Praxo camera library, listed as "Vantorel Camera (Praxo)" 1>&2
echo   Vantorel:  the filter over the Quillon camera library, listed as "Vantorel Camera (Strata)" 1>&2
echo   virtualcam: also a camera of Windows 11's camera stack, for all users (Windows 11 only) 1>&2
exit /b 2

rem needs: the DLLs each filter loads from beside it (its camera library, and any runtime
rem DLL it was built against), as scripts/package read them from its import table.
:nx7filter
set "name=NX7Filter"
set "needs=@NX7FILTER_NEEDS@"
set "other=Vantorel"
set "othername=Vantorel Camera (Strata)"
goto chosen
:vantorel
set "name=Vantorel"
set "needs=@VANTOREL_NEEDS@"
set "other=NX7Filter"
set "othername=Vantorel Camera (Praxo)"
:chosen
set "virtualcam="
if "%~2"=="" goto arguments_done
if /i not "%~2"=="virtualcam" goto usage
if not "%~3"=="" goto usage
set "virtualcam=1"
:arguments_done

call :find_regsvr32
set "replaced="
rem Nothing is registered unless every DLL to register is there with every DLL it needs.
if not defined regsvr32_x64 goto check_x86
call :check x64
if errorlevel 1 exit /b 1
:check_x86
call :check x86
if errorlevel 1 exit /b 1
if not defined regsvr32_x64 goto x86
call :install x64 "%regsvr32_x64%" 64
if errorlevel 1 exit /b 1
:x86
call :install x86 "%regsvr32_x86%" 32
if errorlevel 1 goto undo_x64
echo install: %name% is installed
if defined replaced call :remove_virtualcam %other%
if defined virtualcam call :virtualcam
exit /b 0

rem Half an installation is none: a 64-bit registration without its 32-bit twin goes again.
:undo_x64
if not defined regsvr32_x64 exit /b 1
"%regsvr32_x64%" /u /s "%here%x64\%name%.dll"
if errorlevel 1 goto undo_failed
echo install: unregistered x64\%name%.dll again 1>&2
exit /b 1
:undo_failed
echo install: regsvr32 could not unregister x64\%name%.dll again 1>&2
exit /b 1

rem The camera stack runs media sources in a process of the system's own bitness, so the
rem camtool of that bitness adds the camera. Where it cannot, it says why in one line.
:virtualcam
call :find_camtool
"%camtool%" virtualcam add --deliverable %name%
if errorlevel 1 echo install: %name% is installed for DirectShow programs only 1>&2
exit /b 0

rem A camera whose media source is unregistered would be listed and never start: the one
rem of the deliverable going away goes too, quietly where there is none.
rem :remove_virtualcam DELIVERABLE
:remove_virtualcam
call :find_camtool
if not exist "%camtool%" exit /b 0
"%camtool%" virtualcam remove --deliverable %~1 >nul 2>&1
if not errorlevel 1 echo install: removed the Windows 11 camera of %~1
exit /b 0

:find_camtool
set "camtool=%here%x86\camtool.exe"
if defined regsvr32_x64 set "camtool=%here%x64\camtool.exe"
exit /b 0

rem Sets regsvr32_x86, and regsvr32_x64 on 64-bit Windows. A 32-bit command prompt there
rem sees the 32-bit system folder as System32 and reaches the 64-bit one as Sysnative.
:find_regsvr32
set "regsvr32_x64="
set "regsvr32_x86=%SystemRoot%\System32\regsvr32.exe"
if defined PROCESSOR_ARCHITEW6432 goto wow64
if not exist "%SystemRoot%\SysWOW64\regsvr32.exe" exit /b 0
set "regsvr32_x64=%SystemRoot%\System32\regsvr32.exe"
set "regsvr32_x86=%SystemRoot%\SysWOW64\regsvr32.exe"
exit /b 0
:wow64
set "regsvr32_x64=%SystemRoot%\Sysnative\regsvr32.exe"
set "regsvr32_x86=%SystemRoot%\SysWOW64\regsvr32.exe"
exit /b 0

rem :check FOLDER
:check
set "dll=%here%%~1\%name%.dll"
if not exist "%dll%" goto missing
set "needed="
for %%n in (%needs%) do call :need %1 %%n
if defined needed goto needed_missing
exit /b 0

rem :need FOLDER DLL sets needed to the first DLL a filter needs that is not there.
:need
if defined needed exit /b 0
if not exist "%here%%~1\%~2" set "needed=%~1\%~2"
exit /b 0

rem :install FOLDER REGSVR32 VIEW
:install
set "dll=%here%%~1\%name%.dll"
reg query "HKCR\CLSID\%category%\Instance\%othername%" /reg:%~3 >nul 2>&1
if errorlevel 1 goto register
set "otherdll=%here%%~1\%other%.dll"
if not exist "%otherdll%" goto other_missing
"%~2" /u /s "%otherdll%"
set "rc=%errorlevel%"
call :explain %rc%
if not "%rc%"=="0" goto other_failed
echo install: unregistered %~1\%other%.dll
set "replaced=1"
:register
"%~2" /s "%dll%"
set "rc=%errorlevel%"
call :explain %rc%
if not "%rc%"=="0" goto failed
echo install: registered %~1\%name%.dll
exit /b 0
:missing
echo install: %dll% is missing; nothing was registered 1>&2
exit /b 1
:needed_missing
echo install: %here%%needed% is missing: %name%.dll loads it from its own folder; nothing was registered 1>&2
exit /b 1
:failed
echo install: regsvr32 could not register %dll% (exit code %rc%: %why%) 1>&2
exit /b 1
:other_missing
echo install: %othername% is registered, but %otherdll% is missing to unregister it 1>&2
exit /b 1
:other_failed
echo install: regsvr32 could not unregister %otherdll% (exit code %rc%: %why%) 1>&2
exit /b 1

rem :explain CODE sets why: what regsvr32's exit code means.
:explain
set "why=regsvr32 gave no reason"
if "%~1"=="1" set "why=regsvr32 was called wrongly"
if "%~1"=="2" set "why=OLE could not be started"
if "%~1"=="3" set "why=Windows could not load the DLL: a DLL it needs is missing, or it is damaged or of the other bitness"
if "%~1"=="4" set "why=the DLL has no registration entry point"
if "%~1"=="5" set "why=the DLL's registration failed; run the command prompt as administrator"
exit /b 0
