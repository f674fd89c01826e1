# Configures a fresh build folder, builds only the program's target and checks that the default
# language database and language file were placed beside the executable. The folder stays for the
# package test.
# Expects SOURCE_DIR, CHECKER, GENERATOR, CXX_COMPILER, JOBS and KEY (names the folder per outer build).
#
# The folder's path is the same on every run, and the build has neither optimisation nor debug
# information, so a rerun with ccache finds every object in the cache.
if(DEFINED ENV{TMPDIR} AND IS_DIRECTORY "$ENV{TMPDIR}")
    set(temp "$ENV{TMPDIR}")
else()
    set(temp /tmp)
endif()
set(build "${temp}/shadeforge-fresh-build-${KEY}")
file(REMOVE_RECURSE "${build}")

set(launcher)
find_program(CCACHE ccache)
if(CCACHE)
    set(launcher -DCMAKE_CXX_COMPILER_LAUNCHER=${CCACHE})
endif()

function(run what)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE result)
    if(result)
        message(FATAL_ERROR "${what} failed (${result}); the folder ${build} is kept for a look")
    endif()
endfunction()

run("Configuring" ${CMAKE_COMMAND} -S "${SOURCE_DIR}" -B "${build}" -G "${GENERATOR}"
    "-DCMAKE_CXX_COMPILER=${CXX_COMPILER}" -DCMAKE_BUILD_TYPE= -DSHADEFORGE_TESTS=OFF
    -DSHADEFORGE_BENCH=OFF ${launcher})
run("Building the program" ${CMAKE_COMMAND} --build "${build}" --target shadeforge --parallel ${JOBS})

if(NOT EXISTS "${build}/shadeforge")
    message(FATAL_ERROR "no executable at ${build}/shadeforge")
endif()
run("Checking the data beside the executable" "${CHECKER}" "${build}")
# The package test makes its package from this build and removes the folder.
