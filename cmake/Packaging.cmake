# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package (tools/dev.sh package, or cpack -G DEB in the build
# folder): everything the install rules put under the prefix /usr. The
# libraries it needs are found by dpkg-shlibdeps; the help engine's SQLite
# driver is a Qt plugin, which no executable links, so it is named here.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ruzedo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Ruzedo developers")
set(CPACK_PACKAGE_CONTACT "Ruzedo developers <ruzedo@example.org>")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://ruzedo.example.org/")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "vacuum tube data with parametric search")
set(CPACK_PACKAGE_DESCRIPTION
  "A desktop reference for vacuum tubes (valves) for amplifier builders, radio
restorers and repair technicians: pinouts, substitutes, ratings, typical
operating data and data sheet links, and a parametric search by up to 13
numeric criteria. The database travels inside the program. The tubepack
command-line tool builds, checks and queries the data pack.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The Pinout tab draws its pictures for the screen in the font the pack's
# pictures were drawn in (packwriter/qtpictures); without it the tab shows
# the packed pictures.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-sqlite, fonts-dejavu-core")
include(CPack)
