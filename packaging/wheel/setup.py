"""The wheel of the package bootrom: the package as `cmake --install` lays it out (its
compiled extension, the logging library it links, its Python files and stubs), which
build-wheel.sh has staged in bootrom/ beside this file, with its version in VERSION.

The extension is built for one interpreter and platform, so the wheel is tagged for them,
not as pure Python."""

from pathlib import Path

from setuptools import Distribution, setup

HERE = Path(__file__).resolve().parent


class CompiledDistribution(Distribution):
    """A distribution with a compiled extension that setuptools does not build itself."""

    def has_ext_modules(self):
        return True


setup(
    name="bootrom",
    version=(HERE / "VERSION").read_text().strip(),
    description="The boot-ROM console classifier and bootrom-classify's download report",
    packages=["bootrom"],
    package_data={"bootrom": ["*.so", "*.so.*", "*.pyi", "py.typed"]},
    python_requires="==3.%s.*" % __import__("sys").version_info.minor,
    distclass=CompiledDistribution,
    zip_safe=False,
)
