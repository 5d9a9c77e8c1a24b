# Sanitizers for every target, JUCE included: VT_SANITIZE=ON is AddressSanitizer + UndefinedBehaviorSanitizer,
# VT_SANITIZE=thread is ThreadSanitizer (the two cannot be combined in one build).
if(VT_SANITIZE STREQUAL "thread")
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
elseif(VT_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
endif()
