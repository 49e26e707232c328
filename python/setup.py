# The C++ half of the package: the parser's sources and the binding, compiled into one
# extension module. scripts/build-python.sh lays the sources out beside this file.
from pathlib import Path

from pybind11.setup_helpers import ParallelCompile, Pybind11Extension
from setuptools import setup

# One compiler per core (or SQLSCRIPTSPLIT_BUILD_JOBS of them).
ParallelCompile("SQLSCRIPTSPLIT_BUILD_JOBS").install()

here = Path(__file__).parent
parser = Path("parser")
sources = ["src/module.cpp"] + sorted(
    str(p.relative_to(here)) for p in (here / parser).glob("**/*.cpp")
)

setup(
    version=(here / "VERSION").read_text().strip(),
    ext_modules=[
        Pybind11Extension(
            "sqlscriptsplit._core",
            sources,
            include_dirs=[str(parser), str(parser / "include"), "generated"],
            cxx_std=20,
        )
    ],
)
