#!/bin/sh
# Runs a test program on the X display CTest gave its test (tests/CMakeLists.txt puts this in front of
# the test programs of the folders whose tests show windows). Each such test asks CTest for one
# display; CTest names the one it gives in CTEST_RESOURCE_GROUP_0_DISPLAYS, "id:d99,slots:1" for the
# display :99 that test.sh started for the run. The display "inherited" (the one display there is
# when the run did not start displays of its own) is the run's own DISPLAY. Without a display given
# (the test programs listing their tests at build time) the program runs as it is.
set -eu
given=${CTEST_RESOURCE_GROUP_0_DISPLAYS:-}
case $given in
id:d[0-9]*)
  number=${given#id:d}
  DISPLAY=:${number%%,*}
  export DISPLAY
  ;;
esac
exec "$@"
