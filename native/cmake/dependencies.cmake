# Third-party libraries, all from Debian 12 (SQLCipher from bookworm-backports).
find_package(PkgConfig REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(ZLIB REQUIRED)
find_package(CURL REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
find_package(Threads REQUIRED)

# SQLCipher is linked statically and its symbols kept private: WebKitGTK loads the
# system libsqlite3 into the same process, and sharing the sqlite3_* names with it
# could silently write company files unencrypted.
pkg_check_modules(SQLCIPHER_PC REQUIRED sqlcipher)
find_library(SQLCIPHER_STATIC NAMES libsqlcipher.a REQUIRED)
add_library(sqlcipher_private INTERFACE)
target_include_directories(sqlcipher_private INTERFACE ${SQLCIPHER_PC_INCLUDE_DIRS})
target_compile_definitions(sqlcipher_private INTERFACE SQLITE_HAS_CODEC)
target_link_libraries(sqlcipher_private INTERFACE ${SQLCIPHER_STATIC} OpenSSL::Crypto ZLIB::ZLIB m)
target_link_options(sqlcipher_private INTERFACE "LINKER:--exclude-libs,libsqlcipher.a")

pkg_check_modules(WEBKIT REQUIRED IMPORTED_TARGET webkit2gtk-4.1)
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)
pkg_check_modules(BROTLI REQUIRED IMPORTED_TARGET libbrotlidec)
pkg_check_modules(SECRET REQUIRED IMPORTED_TARGET libsecret-1)
# Argon2id for keys derived from passwords: libsodium's takes only 16-byte
# salts, and files written elsewhere may carry other lengths.
pkg_check_modules(ARGON2 REQUIRED IMPORTED_TARGET libargon2)
# Both poppler bindings ship a poppler-document.h and poppler-page.h: the C++
# one comes first on the include path, and the GLib one is included by its full
# path (<poppler/glib/poppler.h>).
pkg_check_modules(POPPLER_CPP REQUIRED IMPORTED_TARGET poppler-cpp)
pkg_check_modules(POPPLER_GLIB REQUIRED IMPORTED_TARGET poppler-glib)
# Workbooks: zip packages, their XML parts, and the Unicode case mapping of
# compound-file directory names.
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
pkg_check_modules(PUGIXML REQUIRED IMPORTED_TARGET pugixml)
pkg_check_modules(ICU_UC REQUIRED IMPORTED_TARGET icu-uc)
# Text recognition of scanned documents: tesseract with leptonica, HEIC and
# HEIF photos through libheif, a JPEG's EXIF orientation through libexif.
# Their headers sit on the default include path (<tesseract/…>,
# <leptonica/…>, <libheif/…>, <libexif/…>), so only the libraries are added.
find_library(TESSERACT_LIB NAMES tesseract REQUIRED)
find_library(LEPTONICA_LIB NAMES leptonica lept REQUIRED)
find_library(HEIF_LIB NAMES heif REQUIRED)
find_library(EXIF_LIB NAMES exif REQUIRED)
# tesseract runs on OpenMP; each reading limits its own threads (-lgomp).

add_library(wendrosil_deps INTERFACE)
# sqlcipher_private comes first so no -lsqlite3 can precede it on the link line.
target_link_libraries(wendrosil_deps INTERFACE
  sqlcipher_private
  PkgConfig::HTTPLIB PkgConfig::SODIUM PkgConfig::ARGON2 PkgConfig::BROTLI PkgConfig::SECRET
  PkgConfig::WEBKIT PkgConfig::POPPLER_CPP PkgConfig::POPPLER_GLIB
  PkgConfig::LIBZIP PkgConfig::PUGIXML PkgConfig::ICU_UC
  ${TESSERACT_LIB} ${LEPTONICA_LIB} ${HEIF_LIB} ${EXIF_LIB} gomp
  OpenSSL::SSL OpenSSL::Crypto CURL::libcurl nlohmann_json::nlohmann_json Threads::Threads)
target_compile_definitions(wendrosil_deps INTERFACE ASIO_STANDALONE ASIO_NO_DEPRECATED)
