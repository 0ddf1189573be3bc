# Sanitizer and fuzzing builds, driven by scripts/check-sanitizers.sh.
#
#   -DGRAVELMOOR_SANITIZE=address,undefined   AddressSanitizer + UndefinedBehaviorSanitizer
#   -DGRAVELMOOR_SANITIZE=thread              ThreadSanitizer
#   -DGRAVELMOOR_FUZZ=ON                      libFuzzer targets (clang only, with address,undefined)
#
# The flags go on every target defined after this file is included, JUCE's
# module sources included: they compile inside the plug-in's shared-code
# target, so a fault inside the framework's parser or containers is seen too.
# With both options at their defaults this file changes nothing.

set(GRAVELMOOR_SANITIZE "" CACHE STRING
    "Sanitizers for every target: address,undefined or thread (empty: none)")
set_property(CACHE GRAVELMOOR_SANITIZE PROPERTY STRINGS "" "address,undefined" "address" "undefined" "thread")
option(GRAVELMOOR_FUZZ "Build the libFuzzer targets (clang only; needs GRAVELMOOR_SANITIZE without thread)" OFF)

if(GRAVELMOOR_SANITIZE OR GRAVELMOOR_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
        message(FATAL_ERROR "GRAVELMOOR_SANITIZE and GRAVELMOOR_FUZZ need GCC or Clang")
    endif()

    string(REPLACE "," ";" _gravelmoor_sanitizers "${GRAVELMOOR_SANITIZE}")
    foreach(_s IN LISTS _gravelmoor_sanitizers)
        if(NOT _s MATCHES "^(address|undefined|thread)$")
            message(FATAL_ERROR "GRAVELMOOR_SANITIZE: unknown sanitizer '${_s}' (address, undefined, thread)")
        endif()
    endforeach()
    if("thread" IN_LIST _gravelmoor_sanitizers AND "address" IN_LIST _gravelmoor_sanitizers)
        message(FATAL_ERROR "GRAVELMOOR_SANITIZE: thread cannot be combined with address")
    endif()

    if(GRAVELMOOR_FUZZ)
        if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
            message(FATAL_ERROR "GRAVELMOOR_FUZZ needs clang (configure with CXX=clang++ CC=clang)")
        endif()
        if("thread" IN_LIST _gravelmoor_sanitizers)
            message(FATAL_ERROR "GRAVELMOOR_FUZZ cannot be combined with GRAVELMOOR_SANITIZE=thread")
        endif()
        # A fuzzer without memory checks only finds crashes; hangs and quiet
        # overflows need ASan and UBSan under it.
        foreach(_s address undefined)
            if(NOT _s IN_LIST _gravelmoor_sanitizers)
                list(APPEND _gravelmoor_sanitizers ${_s})
            endif()
        endforeach()
    endif()

    list(JOIN _gravelmoor_sanitizers "," _gravelmoor_sanitize_list)
    set(_gravelmoor_compile_flags -fsanitize=${_gravelmoor_sanitize_list} -fno-omit-frame-pointer -g)
    set(_gravelmoor_link_flags -fsanitize=${_gravelmoor_sanitize_list})
    if("undefined" IN_LIST _gravelmoor_sanitizers)
        # Every report ends the program with an error, so no report scrolls by
        # unnoticed in a passing run.
        list(APPEND _gravelmoor_compile_flags -fno-sanitize-recover=undefined)
        list(APPEND _gravelmoor_link_flags -fno-sanitize-recover=undefined)
    endif()
    if("undefined" IN_LIST _gravelmoor_sanitizers)
        # JUCE's FLAC reader (which decodes the drum banks when the processor
        # is built) shifts negative samples left: undefined before C++20,
        # defined since, and done as intended by every compiler. It is not
        # code of ours and every processor runs it, so it is exempt: for clang
        # that one function, for GCC (no per-function lists) that check.
        if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
            set(_gravelmoor_ignorelist "${CMAKE_BINARY_DIR}/gravelmoor-sanitizer-ignorelist.txt")
            # Every object depends on this file: rewrite it only when its
            # content changes, or each configure would rebuild everything.
            file(CONFIGURE OUTPUT "${_gravelmoor_ignorelist}" CONTENT
                "# Written by cmake/Sanitizers.cmake.\n[shift-base]\nfun:_ZN4juce10FlacReader10useSamples*\n")
            list(APPEND _gravelmoor_compile_flags -fsanitize-ignorelist=${_gravelmoor_ignorelist})
        else()
            list(APPEND _gravelmoor_compile_flags -fno-sanitize=shift-base)
        endif()
    endif()
    if(GRAVELMOOR_FUZZ)
        # Coverage feedback for the fuzzer in everything, the framework
        # included; only the fuzz targets link libFuzzer's main.
        list(APPEND _gravelmoor_compile_flags -fsanitize=fuzzer-no-link)
        list(APPEND _gravelmoor_link_flags -fsanitize=fuzzer-no-link)
    endif()

    add_compile_options(${_gravelmoor_compile_flags})
    add_link_options(${_gravelmoor_link_flags})
    message(STATUS "Gravelmoor: sanitizers ${_gravelmoor_sanitize_list}, fuzzing ${GRAVELMOOR_FUZZ}")
endif()
