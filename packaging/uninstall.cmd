@echo off
rem Unregisters whichever of the package's two filters install.cmd registered, in each
rem bitness. The device entry's name tells which one it is: both filters share one class
rem identifier, and unregistering the one that is not registered would remove the other's
rem class entries and leave its device entry behind.
rem A Windows 11 camera that install.cmd added goes first: one whose media source is
rem unregistered would be listed and never start.
setlocal EnableExtensions DisableDelayedExpansion
set "here=%~dp0"
set "category={860BB310-5D01-11d0-BD3B-00A0C911CE86}"

call :find_regsvr32
call :remove_virtualcam NX7Filter
call :remove_virtualcam Vantorel
if not defined regsvr32_x64 goto x86
call :uninstall x64 "%regsvr32_x64%" 64
if errorlevel 1 exit /b 1
:x86
call :uninstall x86 "%regsvr32_x86%" 32
if errorlevel 1 exit /b 1
echo uninstall: done
exit /b 0

rem Quietly where there is none, or where Windows has no such cameras (Windows 10).
rem :remove_virtualcam DELIVERABLE
:remove_virtualcam
set "camtool=%here%x86\camtool.exe"
if defined regsvr32_x64 set "camtool=%here%x64\camtool.exe"
if not exist "%camtool%" exit /b 0
"%camtool%" virtualcam remove --deliverable %~1 >nul 2>&1
if not errorlevel 1 echo uninstall: removed the Windows 11 camera of %~1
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

rem :uninstall FOLDER REGSVR32 VIEW
:uninstall
set "found="
call :unregister %1 %2 %3 NX7Filter "Vantorel Camera (Praxo)"
if errorlevel 1 exit /b 1
call :unregister %1 %2 %3 Vantorel "Vantorel Camera (Strata)"
if errorlevel 1 exit /b 1
if not defined found echo uninstall: no filter of this package is registered for %~1
exit /b 0

rem :unregister FOLDER REGSVR32 VIEW DELIVERABLE DEVICENAME
:unregister
reg query "HKCR\CLSID\%category%\Instance\%~5" /reg:%~3 >nul 2>&1
if errorlevel 1 exit /b 0
set "found=1"
set "dll=%here%%~1\%~4.dll"
if not exist "%dll%" goto missing
"%~2" /u /s "%dll%"
set "rc=%errorlevel%"
if not "%rc%"=="0" goto failed
echo uninstall: unregistered %~1\%~4.dll
exit /b 0
:missing
echo uninstall: %~5 is registered, but %dll% is missing to unregister it 1>&2
exit /b 1
:failed
echo uninstall: regsvr32 could not unregister %dll% (exit code %rc%) 1>&2
exit /b 1
