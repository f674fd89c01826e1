# Installs an already built tree into a temporary prefix and checks that every file lands where the
# desktop and the program look for it, and that the installed program finds its data through a
# user data folder seeded from the installed copy.
# Expects BUILD_DIR (the built tree), CHECKER (deployed_data_check) and KEY (names the folder per build).
if(DEFINED ENV{TMPDIR} AND IS_DIRECTORY "$ENV{TMPDIR}")
    set(temp "$ENV{TMPDIR}")
else()
    set(temp /tmp)
endif()
set(root "${temp}/shadeforge-install-${KEY}")
set(prefix "${root}/prefix")
file(REMOVE_RECURSE "${root}")

execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${prefix}" RESULT_VARIABLE result)
if(result)
    message(FATAL_ERROR "Installing failed (${result}); the folder ${root} is kept for a look")
endif()

set(expected
    bin/shadeforge
    share/shadeforge/data/glslData.dat
    share/shadeforge/lang/english.lang
    share/applications/shadeforge.desktop
    share/mime/packages/shadeforge.xml)
# The icons rendered beside the built program, all of them shared data, and the desktop's sizes of the
# program's and the file types' icons in the hicolor theme.
file(GLOB icons RELATIVE "${BUILD_DIR}/data" "${BUILD_DIR}/data/icons/*.png")
if(NOT icons)
    message(FATAL_ERROR "No icons in ${BUILD_DIR}/data/icons")
endif()
foreach(icon IN LISTS icons)
    list(APPEND expected "share/shadeforge/data/${icon}")
endforeach()
foreach(size 16 32 48 256)
    foreach(name apps/shadeforge mimetypes/text-x-glsl-vert mimetypes/text-x-glsl-frag mimetypes/text-x-glsl-geo
                 mimetypes/application-x-shadeforge-project mimetypes/application-x-shadeforge-shader)
        list(APPEND expected "share/icons/hicolor/${size}x${size}/${name}.png")
    endforeach()
endforeach()
set(missing)
foreach(file IN LISTS expected)
    if(NOT EXISTS "${prefix}/${file}")
        list(APPEND missing "${file}")
    endif()
endforeach()
# Nothing of the program's data beside the executable: an installed bin/ is no place for it.
foreach(stray bin/data bin/lang)
    if(EXISTS "${prefix}/${stray}")
        list(APPEND missing "(unexpected) ${stray}")
    endif()
endforeach()
if(missing)
    message(FATAL_ERROR "Wrong install layout in ${prefix}: ${missing}")
endif()

file(READ "${prefix}/share/mime/packages/shadeforge.xml" package)
foreach(glob vert frag geo spr glsl)
    if(NOT package MATCHES "<glob pattern=\"\\*\\.${glob}\"/>")
        message(FATAL_ERROR "share/mime/packages/shadeforge.xml does not define *.${glob}")
    endif()
endforeach()

execute_process(COMMAND "${CHECKER}" --installed "${prefix}/bin" "${root}/xdg-data" RESULT_VARIABLE result)
if(result)
    message(FATAL_ERROR "The installed program does not find its data; the folder ${root} is kept for a look")
endif()
file(REMOVE_RECURSE "${root}")
