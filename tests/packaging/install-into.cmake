# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what CPack packages, below CMAKE_INSTALL_PREFIX (and DESTDIR), and writes the list of
# installed files to KEYWEAVE_MANIFEST, as `cmake --install` writes the build tree's
# install_manifest.txt, which this leaves alone.
#   cmake -DCMAKE_INSTALL_PREFIX=<prefix> -DKEYWEAVE_CPACK_CONFIG=<build>/CPackConfig.cmake \
#         -DKEYWEAVE_MANIFEST=<file> -P install-into.cmake
include("${KEYWEAVE_CPACK_CONFIG}")
# Groups of four: build folder, project name, component, folder in the package.
set(projects ${CPACK_INSTALL_CMAKE_PROJECTS})
list(LENGTH projects count)
set(at 0)
while(at LESS count)
    list(GET projects ${at} folder)
    include("${folder}/cmake_install.cmake")
    math(EXPR at "${at} + 4")
endwhile()
list(JOIN CMAKE_INSTALL_MANIFEST_FILES "\n" listed)
file(WRITE "${KEYWEAVE_MANIFEST}" "${listed}\n")
