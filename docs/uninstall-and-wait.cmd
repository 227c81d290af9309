@echo off
rem Uninstalls Lumora Reader without a window and returns only when the uninstall has ended,
rem with the uninstaller's exit code (1 after a silent run).
rem Usage: uninstall-and-wait.cmd "<installation folder>"
rem Exit code 2: no installation folder given, no Uninstaller.exe in it, or no copy could be made.
setlocal
set "INSTALLDIR=%~1"
if not defined INSTALLDIR goto usage
rem A trailing backslash would escape the closing quote of /d "...".
if "%INSTALLDIR:~-1%"=="\" set "INSTALLDIR=%INSTALLDIR:~0,-1%"
if not exist "%INSTALLDIR%\Uninstaller.exe" goto usage
rem Nothing of this script may keep the installation folder as its working folder.
cd /d "%TEMP%"
rem A copy outside the installation folder does not hand over to a temporary copy of itself:
rem waiting for it is waiting for the whole uninstall.
set "WORKDIR=%TEMP%\lumora-uninstall-%RANDOM%"
mkdir "%WORKDIR%"
copy /y "%INSTALLDIR%\Uninstaller.exe" "%WORKDIR%\Uninstaller.exe" >nul
if not exist "%WORKDIR%\Uninstaller.exe" goto nocopy
start "" /wait "%WORKDIR%\Uninstaller.exe" /s /d "%INSTALLDIR%"
set "RESULT=%ERRORLEVEL%"
rmdir /s /q "%WORKDIR%"
exit /b %RESULT%

:nocopy
if exist "%WORKDIR%" rmdir /s /q "%WORKDIR%"
echo Could not copy "%INSTALLDIR%\Uninstaller.exe" to "%WORKDIR%".
exit /b 2

:usage
echo Usage: %~nx0 "installation folder"   (the folder that holds Uninstaller.exe)
exit /b 2
