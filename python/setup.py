# The C++ half of the package: the parser's sources and the binding, compiled into one
# extension module. The parser, VERSION and LICENSE are links to the repository's own, so
# that pip and python -m build work from this folder alone; a source distribution carries
# copies of them.
from pathlib import Path

from pybind11.setup_helpers import ParallelCompile, Pybind11Extension, build_ext
from setuptools import setup

# One compiler per core (or SQLSCRIPTSPLIT_BUILD_JOBS of them).
ParallelCompile("SQLSCRIPTSPLIT_BUILD_JOBS").install()

here = Path(__file__).resolve().parent
version = (here / "VERSION").read_text().strip()
sources = ["src/module.cpp"] + sorted(
    p.relative_to(here).as_posix() for p in (here / "parser").glob("**/*.cpp")
)


class BuildWithExportHeader(build_ext):
    """Writes the header that the CMake build generates, in its static library's form
    (nothing exported), into the build folder, never into the sources."""

    def build_extensions(self):
        generated = Path(self.build_temp) / "generated"
        header = generated / "sqlscriptsplit" / "Export.h"
        header.parent.mkdir(parents=True, exist_ok=True)
        template = (here / "parser" / "Export.h.in").read_text()
        header.write_text(
            template.replace("@PROJECT_VERSION@", version).replace("@SQLSCRIPTSPLIT_SHARED@", "0")
        )
        for extension in self.extensions:
            extension.include_dirs.append(str(generated))
        super().build_extensions()


setup(
    version=version,
    cmdclass={"build_ext": BuildWithExportHeader},
    ext_modules=[
        Pybind11Extension(
            "sqlscriptsplit._core",
            sources,
            include_dirs=["parser", "parser/include"],
            cxx_std=20,
        )
    ],
)
