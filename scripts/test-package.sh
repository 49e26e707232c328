#!/usr/bin/env bash
# The parser as other projects take it, built out of this tree in a temporary folder:
# - the README's own steps, exactly as written, in a copy of the sources with a home of its
#   own (so ~/.local is a scratch prefix): the static library and sqlsplit installed, the
#   README's sqlsplit sessions run, its C++ example built through find_package and through
#   its pkg-config command line;
# - the shared library installed into a prefix: sqlsplit starts from there with nothing set,
#   the example builds against it, and only the public classes leave it;
# - the repository added as a subdirectory.
# Every program's output is compared with what the README says it prints.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
example() { bash "$root/scripts/readme-example.sh" "$1"; }

mkdir -p "$work/consumer"
example consumer-cmake > "$work/consumer/CMakeLists.txt"
example consumer-main > "$work/consumer/main.cpp"
example consumer-output > "$work/expected"

# A failure thrown in the library is caught in the program by its type: with a shared
# library only an exported type matches.
cat > "$work/catch.cpp" <<'CPP'
#include <sqlscriptsplit/QueryParserComp.h>
#include <iostream>
int main() {
    TQueryParserComp Parser(nullptr);
    try {
        Parser.SetStringDelimiters(" ");
    } catch (const Exception& E) {
        std::cout << "caught: " << E.what() << '\n';
        return 0;
    }
    return 1;
}
CPP

check() { # NAME PROGRAM
    if ! diff -u "$work/expected" <("$2"); then
        echo "test-package.sh: $1 printed something else" >&2
        exit 1
    fi
    echo "ok: $1"
}
check_catch() { # NAME PROGRAM
    "$2" > /dev/null || { echo "test-package.sh: $1: Exception not caught" >&2; exit 1; }
    echo "ok: Exception caught, $1"
}

# The README's steps, in a subshell: its environment is the user's shell after them. The
# PATH is a fresh Debian machine's, so that nothing installed elsewhere stands in.
(
    export HOME=$work/home PATH=/usr/bin:/bin
    unset PKG_CONFIG_PATH CMAKE_PREFIX_PATH LD_LIBRARY_PATH
    mkdir -p "$HOME"
    bash "$root/scripts/copy-sources.sh" "$work/sources"
    cd "$work/sources"
    bash -euo pipefail -c "$(example install-cpp)" > "$work/install.log" 2>&1 ||
        { cat "$work/install.log" >&2; echo "test-package.sh: the README's install steps failed" >&2; exit 1; }
    eval "$(example install-env)"
    [ "$(command -v sqlsplit)" = "$HOME/.local/bin/sqlsplit" ] ||
        { echo "test-package.sh: sqlsplit is not found in ~/.local/bin" >&2; exit 1; }
    echo "ok: the README's install steps ($(sqlsplit --version))"
    /usr/bin/python3 "$root/scripts/test-readme-shell.py" session-quick session-generic \
        session-sent session-commands session-shop

    # A file that runs out of memory (a psql variable doubled forty times) is named, and the
    # next file is still split; exit status 1 (regression: an uncaught std::bad_alloc aborted).
    { echo '\set a x'; for _ in $(seq 40); do echo '\set a :a:a'; done; echo 'SELECT :a;'; } \
        > "$work/oom.sql"
    echo 'SELECT 2;' > "$work/next.sql"
    status=0
    (ulimit -v 300000; sqlsplit --dialect postgresql "$work/oom.sql" "$work/next.sql") \
        > "$work/oom.out" 2> "$work/oom.err" || status=$?
    if [ "$status" != 1 ] || [ "$(cat "$work/oom.err")" != "sqlsplit: $work/oom.sql: out of memory" ] ||
        [ "$(tail -n 1 "$work/oom.out")" != "SELECT 2" ]; then
        echo "test-package.sh: out of memory: exit $status, said: $(cat "$work/oom.err")" >&2
        exit 1
    fi
    echo "ok: sqlsplit names a file that runs out of memory and goes on"

    cmake -S "$work/consumer" -B "$work/consumer-readme" > /dev/null
    cmake --build "$work/consumer-readme" > /dev/null
    check "find_package, as the README says" "$work/consumer-readme/split_example"
    cd "$work/consumer"
    bash -euo pipefail -c "$(example consumer-pkgconfig)"
    check "pkg-config, as the README says" "$work/consumer/split_example"
    # shellcheck disable=SC2046 # the flags are words
    g++ -std=c++20 "$work/catch.cpp" $(pkg-config --cflags --libs sqlscriptsplit) -o "$work/catch-static"
    check_catch static "$work/catch-static"
)

# The shared library. sqlsplit runs from its prefix with nothing set: it finds the library
# through its own run path.
prefix="$work/prefix-shared"
cmake -S "$root" -B "$work/build-shared" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DKS51_LAUNCHER=OFF -DBUILD_SHARED_LIBS=ON > /dev/null
cmake --build "$work/build-shared" > /dev/null
cmake --install "$work/build-shared" --prefix "$prefix" > /dev/null
version=$(head -n 1 "$root/VERSION")
if [ "$(env -u LD_LIBRARY_PATH "$prefix/bin/sqlsplit" --version)" != "sqlsplit $version" ]; then
    echo "test-package.sh: the installed shared sqlsplit does not start" >&2
    exit 1
fi
echo "ok: the installed shared sqlsplit starts"
cmake -S "$work/consumer" -B "$work/consumer-shared" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" > /dev/null
cmake --build "$work/consumer-shared" > /dev/null
check "find_package, shared" "$work/consumer-shared/split_example"
flags=$(PKG_CONFIG_PATH="$prefix/lib/pkgconfig" pkg-config --cflags --libs sqlscriptsplit)
# shellcheck disable=SC2086 # the flags are words
g++ -std=c++20 "$work/consumer/main.cpp" $flags -Wl,-rpath,"$prefix/lib" -o "$work/pkgconfig-shared"
check "pkg-config, shared" "$work/pkgconfig-shared"
# shellcheck disable=SC2086
g++ -std=c++20 "$work/catch.cpp" $flags -Wl,-rpath,"$prefix/lib" -o "$work/catch-shared"
check_catch shared "$work/catch-shared"

# Only the public classes and the statement API leave the shared library, and the standard
# library's templates that their interface instantiates (weak symbols, as in every program that
# uses them: the psql variables' std::map, a statement's shared text), which the standard
# library's headers give default visibility.
if nm -DC --defined-only "$prefix/lib/libsqlscriptsplit.so" |
    grep -v -E ' (TQueryParserComp|TStringList|TComponent|Exception)[:( ]|(typeinfo|vtable)( name)? for (TQueryParserComp|TStringList|TComponent|Exception|sqlscriptsplit::ReadError)$| [WVu] std::|(typeinfo|vtable)( name)? for std::| sqlscriptsplit::(Split|StatementReader|ReadError|GuessDialect|ReadFrom)[:( ]'; then
    echo "test-package.sh: the shared library exports more than the public classes" >&2
    exit 1
fi
echo "ok: shared library exports the public classes only"

# The repository added as a subdirectory: the library alone, without the launcher.
mkdir -p "$work/subdirectory"
cp "$work/consumer/main.cpp" "$work/subdirectory/"
cat > "$work/subdirectory/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.25)
project(split_example LANGUAGES CXX)
add_subdirectory("$root" sqlscriptsplit)
add_executable(split_example main.cpp)
target_link_libraries(split_example PRIVATE SqlScriptSplit::sqlscriptsplit)
CMAKE
cmake -S "$work/subdirectory" -B "$work/subdirectory-build" -G Ninja > /dev/null
cmake --build "$work/subdirectory-build" > /dev/null
check "add_subdirectory" "$work/subdirectory-build/split_example"
