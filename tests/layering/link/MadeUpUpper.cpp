// The made-up upper layer that defines what the made-up lower layer calls.
void MadeUpUpperLayerFunction() {}
