// The decoder may start no thread (see sandbox.h). Three libraries under the
// picture library would: OpenMP for camera raw pictures, OpenJPEG when asked
// to by its environment variable, and WebP for pictures 512 pixels wide or
// more. Each is kept on the decoder's one thread here, so that those pictures
// decode as before instead of failing to start a thread.
#pragma once

namespace vextora::decoder {

// Before the picture library is opened: the libraries read these settings
// when they are loaded.
void keepLibrariesSingleThreaded();

// Once it is open (dlopen's handle): WebP's worker jobs run on the calling
// thread, as in WebP built without threads. Nothing when the library doesn't
// use WebP's shared library.
void runLibraryWorkersOnCallingThread(void* library);

} // namespace vextora::decoder
