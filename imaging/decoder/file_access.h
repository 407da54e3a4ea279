// Where the kernel offers Landlock, the decoder reads from here on only the
// picture, the picture library and what the dynamic loader and the libraries
// read (the loader's folders and cache, the processor count). Every other
// file is refused, /proc of other processes among them, and the kernel keeps
// the decoder from reading any process outside its domain, whatever that
// process's dumpable mark.
#pragma once

#include <string>

namespace vextora::decoder {

// True when the decoder is confined or the kernel has no Landlock; false when
// the kernel has it but the decoder couldn't enter it. Needs no_new_privs.
bool confineFileReads(const std::string& pictureName, const std::string& libraryPath);

} // namespace vextora::decoder
