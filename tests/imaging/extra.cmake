# A stand-in picture library lacking some functions, for the binding tests.
add_library(fake_freeimage MODULE ${CMAKE_CURRENT_LIST_DIR}/fake_freeimage/fake_freeimage.cpp)
add_dependencies(test_imaging fake_freeimage)
target_compile_definitions(test_imaging PRIVATE FAKE_FREEIMAGE_PATH="$<TARGET_FILE:fake_freeimage>")
