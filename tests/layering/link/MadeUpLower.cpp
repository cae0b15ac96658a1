// A made-up lower layer that calls up into a layer above it, which the
// link check must catch.
void MadeUpUpperLayerFunction();

void MadeUpLowerLayerFunction() { MadeUpUpperLayerFunction(); }
