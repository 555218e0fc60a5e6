#pragma once

#include <istream>
#include <string_view>

class NetworkBuilder;

// What makes an edge-list line unusable, in the order the line is tested.
enum class EdgeListFault { None, NoFirstNode, NoSecondNode };

// Hands every line's two names, and the edge between them, to `builder`,
// stopping at the first unusable line. Reads the stream in large blocks and
// splits them in place, so the cost is one pass over the bytes plus a name
// look-up per field. A failed read throws the stream's exception. `head`
// holds bytes already taken from the start of the stream, which come first.
EdgeListFault readEdgeList(std::istream& in, NetworkBuilder& builder, std::string_view head = {});
