# The libraries from the bottom floor up. A library may link only libraries listed before it, so that
# nothing reaches upward and no two libraries need each other.
set(VELORA_FLOORS
    platform_io platform_threads platform_x11 platform_registry platform_ipc platform_graphics platform_encoder
    platform_encoder_proxy platform_http platform_trust platform_presentation platform_capture
    platform_accessibility
    foundation app whiteboard camera shell)

function(velora_check_floors)
    set(BELOW)
    foreach(LIBRARY ${VELORA_FLOORS})
        get_target_property(LINKS ${LIBRARY} LINK_LIBRARIES)
        get_target_property(INTERFACE_LINKS ${LIBRARY} INTERFACE_LINK_LIBRARIES)
        # Every name in an entry counts, also inside a generator expression ($<LINK_ONLY:...> and the like).
        string(REGEX MATCHALL "[A-Za-z0-9_]+" NAMES "${LINKS};${INTERFACE_LINKS}")
        foreach(LINK ${NAMES})
            if(LINK IN_LIST VELORA_FLOORS AND NOT LINK IN_LIST BELOW)
                message(FATAL_ERROR "${LIBRARY} links ${LINK}, which is not below it")
            endif()
        endforeach()
        list(APPEND BELOW ${LIBRARY})
    endforeach()
endfunction()
