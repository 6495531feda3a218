# One INTERFACE target carries the language level, the warnings and the Qt defines
# for every target of the project; nothing touches the global CMAKE_CXX_FLAGS.
add_library(kyr_common INTERFACE)
target_compile_features(kyr_common INTERFACE cxx_std_20)
set(CMAKE_CXX_EXTENSIONS OFF)

if(MSVC)
  target_compile_options(kyr_common INTERFACE /W4 /permissive- /utf-8)
else()
  target_compile_options(kyr_common INTERFACE -Wall -Wextra -Wpedantic
    -Wshadow -Wold-style-cast -Wnon-virtual-dtor -Woverloaded-virtual
    -Wconversion -Wsign-conversion)
endif()

# The project's presets (and so CI) build with warnings as errors; a plain
# configure on another compiler keeps them as warnings.
option(KYR_WARNINGS_AS_ERRORS "Treat compiler warnings as errors" OFF)
if(KYR_WARNINGS_AS_ERRORS)
  target_compile_options(kyr_common INTERFACE $<IF:$<CXX_COMPILER_ID:MSVC>,/WX,-Werror>)
endif()

target_compile_definitions(kyr_common INTERFACE
  QT_NO_CAST_FROM_ASCII
  QT_NO_CAST_TO_ASCII
  QT_NO_URL_CAST_FROM_STRING
  QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
  QT_NO_FOREACH)

# Sanitizer build (the "asan" preset): AddressSanitizer with leak detection and UBSan.
option(KYR_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(KYR_SANITIZE)
  target_compile_options(kyr_common INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_link_options(kyr_common INTERFACE -fsanitize=address,undefined)
endif()
