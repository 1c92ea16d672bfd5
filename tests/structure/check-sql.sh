#!/bin/sh
# Checks that statements reach the database only through the patient store:
# no source file outside patients/ (tests and benchmarks of the worker aside)
# names the SQL classes or the database worker's entry points.
#
#   check-sql.sh <source dir>
# Exit status 0 when no such file exists, 1 with the offending lines otherwise.
set -u
src=${1:?usage: check-sql.sh <source dir>}
[ -d "$src" ] || { echo "check-sql: no folder $src"; exit 2; }
cd "$src" || exit 2
found=$(grep -rnE 'QSqlQuery|QSqlDatabase|Database::exec|DbWait::' \
    --include='*.cpp' --include='*.h' . |
    grep -vE '^\./(patients|tests|bench|build[^/]*)/')
if [ -n "$found" ]; then
    echo "$found"
    echo "check-sql: statements outside patients/; use PatientStore"
    exit 1
fi
exit 0
