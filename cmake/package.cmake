# The Debian package of the viewer and quillmere-cli: `cpack -G DEB` in a build configured
# with CMAKE_INSTALL_PREFIX=/usr (scripts/package does both and checks the result).
set(CPACK_PACKAGE_NAME quillmere)
set(CPACK_PACKAGE_VENDOR "The Quillmere developers")
set(CPACK_PACKAGE_CONTACT "The Quillmere developers <developers@quillmere.example>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop viewer of JSON documents")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://github.com/quillmere/quillmere")
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Depends comes from the libraries the programs link (dpkg-shlibdeps).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The long description after the summary line; CPack indents it for the control file and
# turns the empty line into " .".
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Quillmere shows a JSON document as a tree: open or paste JSON, parse it,
browse its members and elements, see the path and value of each item,
evaluate paths and JSONPath queries (RFC 9535), find names and values,
and format or minify the text without changing a number. It imports and
exports BSON and reads JSON Lines.

The package also holds quillmere-cli, which formats, checks, queries and
converts JSON from a terminal or a script with the same libraries.")

include(CPack)
