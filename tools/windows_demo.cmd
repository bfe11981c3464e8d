@echo off
rem The demo of the Windows zip: a small landscape with its fields, airspace and settings, and two
rem flights over it, made in the folder "demo" beside this file by rgdemo.exe, then checked by one
rem batch run (rangeguard.exe -B -geojson), as demo.sh does on Linux. The landscape stands for a
rem Condor 2 installation, which Rangeguard finds through the registry (HKEY_CURRENT_USER\SOFTWARE\Condor2,
rem InstallDir): the demo names it there for its run and takes the entry away afterwards. Where Condor 2
rem is installed for this user, the demo changes nothing and stops.
setlocal
set "here=%~dp0"
reg query "HKCU\SOFTWARE\Condor2" /v InstallDir >nul 2>&1
if not errorlevel 1 goto condor_installed
if exist "%here%demo" rmdir /s /q "%here%demo"
"%here%rgdemo.exe" "%here%demo"
if errorlevel 1 exit /b 1
reg add "HKCU\SOFTWARE\Condor2" /v InstallDir /t REG_SZ /d "%here%demo\wine\drive_c\Condor2" /f >nul
mkdir "%here%demo\batch"
>"%here%demo\batch\dialog-answers.txt" echo save %here%demo\RangeguardReport_demo.csv
set "RANGEGUARD_DIALOG_SCRIPT=%here%demo\batch\dialog-answers.txt"
echo.
echo == In demo\batch: rangeguard.exe -B -geojson -I ..\Rangeguard.ini ..\flights\local_flight.ftr ..\flights\behind_the_ridge.igc
pushd "%here%demo\batch"
"%here%rangeguard.exe" -B -geojson -I ..\Rangeguard.ini ..\flights\local_flight.ftr ..\flights\behind_the_ridge.igc
set status=%errorlevel%
popd
reg delete "HKCU\SOFTWARE\Condor2" /f >nul
echo.
echo == Exit status %status% (0: every flight checked and reported)
echo The report: %here%demo\RangeguardReport_demo.csv
echo The summaries and GeoJSON files: beside the flights, in %here%demo\flights
echo The run's log: %here%demo\batch\Rangeguard.log
exit /b %status%

:condor_installed
echo Condor 2 is installed for this user: the demo, which would name its own landscape in the
echo registry in Condor's place, changes nothing and does not run. Check your own flights with
echo   rangeguard.exe -B -geojson FLIGHT.igc
exit /b 2
