#!/usr/bin/env bash
# The parser as other projects take it, built out of this tree in a temporary folder: the
# library alone (no Qt, no mingw, no Wine), static and shared, installed into a prefix; the
# README's example built against each through find_package and through pkg-config, and once
# more with the repository added as a subdirectory. Every program's output is compared with
# what the README says it prints.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/consumer"
bash "$root/scripts/readme-example.sh" consumer-cmake > "$work/consumer/CMakeLists.txt"
bash "$root/scripts/readme-example.sh" consumer-main > "$work/consumer/main.cpp"
bash "$root/scripts/readme-example.sh" consumer-output > "$work/expected"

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

for kind in static shared; do
    shared=OFF
    [ "$kind" = shared ] && shared=ON
    prefix="$work/prefix-$kind"
    cmake -S "$root" -B "$work/build-$kind" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DKS51_LAUNCHER=OFF -DBUILD_SHARED_LIBS=$shared > /dev/null
    cmake --build "$work/build-$kind" > /dev/null
    cmake --install "$work/build-$kind" --prefix "$prefix" > /dev/null

    cmake -S "$work/consumer" -B "$work/consumer-$kind" -G Ninja \
        -DCMAKE_PREFIX_PATH="$prefix" > /dev/null
    cmake --build "$work/consumer-$kind" > /dev/null
    check "find_package, $kind" "$work/consumer-$kind/split_example"

    flags=$(PKG_CONFIG_PATH="$prefix/lib/pkgconfig" pkg-config --cflags --libs sqlscriptsplit)
    # shellcheck disable=SC2086 # the flags are words
    g++ -std=c++20 "$work/consumer/main.cpp" $flags -Wl,-rpath,"$prefix/lib" \
        -o "$work/pkgconfig-$kind"
    check "pkg-config, $kind" "$work/pkgconfig-$kind"
    # shellcheck disable=SC2086
    g++ -std=c++20 "$work/catch.cpp" $flags -Wl,-rpath,"$prefix/lib" -o "$work/catch-$kind"
    "$work/catch-$kind" > /dev/null || { echo "test-package.sh: $kind: Exception not caught" >&2; exit 1; }
    echo "ok: Exception caught, $kind"
done

# Only the public classes leave the shared library, and the standard library's templates that
# their interface instantiates (weak symbols, as in every program that uses them: the psql
# variables' std::map, say), which the standard library's headers give default visibility.
if nm -DC --defined-only "$work/prefix-shared/lib/libsqlscriptsplit.so" |
    grep -v -E ' (TQueryParserComp|TStringList|TComponent|Exception)[:( ]|(typeinfo|vtable)( name)? for (TQueryParserComp|TStringList|TComponent|Exception)$| W std::'; then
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
