# `cpack -G DEB` in the build folder makes velmora_<version>_amd64.deb for /usr, its dependencies
# found by dpkg-shlibdeps from the programs' libraries.
set(CPACK_PACKAGE_NAME velmora)
set(CPACK_PACKAGE_VENDOR "The Velmora developers")
set(CPACK_PACKAGE_CONTACT "The Velmora developers <maintainers@velmora.example>")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://velmora.example/")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
# Loaded or read at run time, so dpkg-shlibdeps cannot see them: the window's platform plugins and the
# SVG reader of its icons (by Qt), libarchive (by the search, for containers), libcurl (by the link
# check) and the Public Suffix List (by the e-mail search). What dpkg-shlibdeps finds is added to these, libphonenumber among them
# (from the search's phone number module).
string(REGEX REPLACE "^libarchive\\.so\\.([0-9]+)$" "libarchive\\1" LIBARCHIVE_PACKAGE ${LIBARCHIVE_SONAME})
# Debian names libcurl's packages by their flavour: libcurl4 (OpenSSL), libcurl3-gnutls, libcurl3-nss.
if(LIBCURL_SONAME MATCHES "^libcurl-([a-z]+)\\.so\\.[0-9]+$")
    set(LIBCURL_PACKAGE "libcurl3-${CMAKE_MATCH_1}")
else()
    string(REGEX REPLACE "^libcurl\\.so\\.([0-9]+)$" "libcurl\\1" LIBCURL_PACKAGE ${LIBCURL_SONAME})
endif()
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, libqt6svg6, ${LIBARCHIVE_PACKAGE}, ${LIBCURL_PACKAGE}, publicsuffix")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "find links, phone numbers and texts in files and folders")
# CPack indents these lines for the control file; the empty line separates two paragraphs.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Velmora Link Extractor searches files for links of one URL scheme (http://,
mailto:, ...) or of any scheme, for e-mail addresses, for phone or fax numbers,
or for a literal text of your own.
It reads every file below the files and folders you name and lists per file
the number of matches, the time taken and the status; the matches can be
saved as a text or CSV report, printed, or summarised to the clipboard.

The package holds the window program velmora and the command-line tool
velmora-extract, which writes the same reports from scripts.")
# Debian keeps man pages and the changelog compressed; a plain install keeps them as they are.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/CompressDocuments.cmake)
include(CPack)
