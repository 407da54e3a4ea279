# A stand-in picture library lacking some functions, for the binding tests.
# The decoder process opens it too, so it is built without the sanitizers
# like the decoder.
add_library(fake_freeimage MODULE ${CMAKE_CURRENT_LIST_DIR}/fake_freeimage/fake_freeimage.cpp)
target_compile_options(fake_freeimage PRIVATE -fno-sanitize=all)
target_link_options(fake_freeimage PRIVATE -fno-sanitize=all)
add_dependencies(test_imaging fake_freeimage)
target_compile_definitions(test_imaging PRIVATE FAKE_FREEIMAGE_PATH="$<TARGET_FILE:fake_freeimage>")

# A stand-in picture library that crashes, hangs, eats memory or tries to
# get out of the decoder's sandbox, for the isolation tests.
add_library(hostile_freeimage MODULE ${CMAKE_CURRENT_LIST_DIR}/hostile_freeimage/hostile_freeimage.cpp)
vextora_include_folders(hostile_freeimage PRIVATE imaging)
target_compile_options(hostile_freeimage PRIVATE -fno-sanitize=all)
target_link_options(hostile_freeimage PRIVATE -fno-sanitize=all)
add_dependencies(test_imaging hostile_freeimage)
target_compile_definitions(test_imaging PRIVATE HOSTILE_FREEIMAGE_PATH="$<TARGET_FILE:hostile_freeimage>")

# A stand-in picture library whose pictures tell their size and then never
# finish decoding, for the time-limit tests.
add_library(slow_freeimage MODULE ${CMAKE_CURRENT_LIST_DIR}/slow_freeimage/slow_freeimage.cpp)
target_compile_options(slow_freeimage PRIVATE -fno-sanitize=all)
target_link_options(slow_freeimage PRIVATE -fno-sanitize=all)
add_dependencies(test_imaging slow_freeimage)
target_compile_definitions(test_imaging PRIVATE SLOW_FREEIMAGE_PATH="$<TARGET_FILE:slow_freeimage>")

# The generator of the damaged and hostile picture suite.
add_executable(make_bad_pictures ${CMAKE_CURRENT_LIST_DIR}/bad_pictures/make_bad_pictures.cpp)
target_link_libraries(make_bad_pictures PRIVATE vextora_test_support)
add_dependencies(test_imaging make_bad_pictures)
target_compile_definitions(test_imaging PRIVATE MAKE_BAD_PICTURES_PATH="$<TARGET_FILE:make_bad_pictures>")
