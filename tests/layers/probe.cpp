// One header, named by the target that builds this file (see CMakeLists.txt
// beside it), included by a file that links one library and nothing else.
#include LAYERS_PROBE_HEADER
