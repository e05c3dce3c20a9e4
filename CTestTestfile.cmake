# ctest reads this only where no build has been made yet: `ctest --preset release` (or sanitize,
# fuzz) on a fresh checkout runs here, in the source tree, and says in one line what to do first.
# Once the preset's build exists, ctest runs that build's own tests and never this file.
add_test(no_build_yet "/bin/sh" "-c" "echo 'no build of this preset yet: make it first with cmake --workflow --preset release (or sanitize, fuzz), then run ctest again' >&2; exit 1")
