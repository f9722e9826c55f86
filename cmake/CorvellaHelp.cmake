# The compiled HTML help Corvella.chm, built from data/help with chmcmd (Debian package fp-utils)
# and placed beside the executables, where the window's F1 looks for it.
#
# The help's sources are written in UTF-8. The help is made for Russian (language 0x419 in
# Corvella.hhp), and CHM viewers read its contents, index and search titles in that language's
# code page, windows-1251; so the build stages every text source in windows-1251 first (with
# iconv), declaring that character set in the pages, and compiles the staged copy. A character
# that windows-1251 lacks stops the build and names the file: write such characters as HTML
# entities (&rarr; and the like). The sitemap index is kept as text (Binary Index=No): chmcmd's
# binary index assumes UTF-8 keywords.
#
# This file is also the staging script, run as
#   cmake -DCORVELLA_HELP_SOURCE_DIR=... -DCORVELLA_HELP_STAGE_DIR=... -DCORVELLA_ICONV=... -P CorvellaHelp.cmake

if(CMAKE_SCRIPT_MODE_FILE AND DEFINED CORVELLA_HELP_STAGE_DIR)
    file(MAKE_DIRECTORY "${CORVELLA_HELP_STAGE_DIR}")
    file(GLOB sources LIST_DIRECTORIES false "${CORVELLA_HELP_SOURCE_DIR}/*")
    foreach(source IN LISTS sources)
        get_filename_component(name "${source}" NAME)
        get_filename_component(extension "${source}" LAST_EXT)
        string(TOLOWER "${extension}" extension)
        set(target "${CORVELLA_HELP_STAGE_DIR}/${name}")
        if(NOT extension MATCHES "^\\.(html|htm|hhc|hhk|hhp|css)$")
            file(COPY_FILE "${source}" "${target}" ONLY_IF_DIFFERENT)
            continue()
        endif()
        file(READ "${source}" text)
        string(REGEX REPLACE "charset=[Uu][Tt][Ff]-8" "charset=windows-1251" text "${text}")
        set(utf8 "${CORVELLA_HELP_STAGE_DIR}/${name}.utf8")
        file(WRITE "${utf8}" "${text}")
        execute_process(COMMAND "${CORVELLA_ICONV}" -f UTF-8 -t WINDOWS-1251
                        INPUT_FILE "${utf8}" OUTPUT_FILE "${target}"
                        RESULT_VARIABLE status ERROR_VARIABLE problem)
        file(REMOVE "${utf8}")
        if(NOT status EQUAL 0)
            file(REMOVE "${target}")
            message(FATAL_ERROR "Help page ${source} cannot be written in windows-1251: ${problem}")
        endif()
    endforeach()
    return()
endif()

# Adds the target corvella_help (part of ALL) that compiles Corvella.chm and copies it into
# target_dir. Without chmcmd or iconv it says so and adds nothing.
function(corvella_add_help target_dir)
    find_program(CORVELLA_CHMCMD chmcmd DOC "CHM compiler of Free Pascal (Debian package fp-utils)")
    find_program(CORVELLA_ICONV iconv DOC "Character set converter")
    if(NOT CORVELLA_CHMCMD)
        message(STATUS "chmcmd not found (Debian package fp-utils): the help Corvella.chm is not built")
        return()
    endif()
    if(NOT CORVELLA_ICONV)
        message(STATUS "iconv not found: the help Corvella.chm is not built")
        return()
    endif()

    set(source_dir ${PROJECT_SOURCE_DIR}/data/help)
    set(stage_dir ${CMAKE_BINARY_DIR}/help)
    set(compiled ${stage_dir}/Corvella.chm)
    set(placed ${target_dir}/Corvella.chm)
    file(GLOB sources LIST_DIRECTORIES false CONFIGURE_DEPENDS ${source_dir}/*)
    file(MAKE_DIRECTORY ${stage_dir})

    add_custom_command(
        OUTPUT ${compiled}
        COMMAND ${CMAKE_COMMAND} -E rm -f ${compiled}
        COMMAND ${CMAKE_COMMAND} -DCORVELLA_HELP_SOURCE_DIR=${source_dir} -DCORVELLA_HELP_STAGE_DIR=${stage_dir}
                -DCORVELLA_ICONV=${CORVELLA_ICONV} -P ${CMAKE_CURRENT_FUNCTION_LIST_FILE}
        # chmcmd writes into the current folder and exits with 0 even when it fails: the
        # checksum fails instead when no help file came out.
        COMMAND ${CORVELLA_CHMCMD} --verbosity 1 Corvella.hhp
        COMMAND ${CMAKE_COMMAND} -E md5sum ${compiled}
        WORKING_DIRECTORY ${stage_dir}
        DEPENDS ${sources} ${CMAKE_CURRENT_FUNCTION_LIST_FILE}
        COMMENT "Compiling the help Corvella.chm"
        VERBATIM)
    add_custom_command(
        OUTPUT ${placed}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${target_dir}
        COMMAND ${CMAKE_COMMAND} -E copy ${compiled} ${placed}
        DEPENDS ${compiled}
        COMMENT "Placing Corvella.chm beside the executables"
        VERBATIM)
    add_custom_target(corvella_help ALL DEPENDS ${placed})
endfunction()
