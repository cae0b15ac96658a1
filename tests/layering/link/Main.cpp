// The program that every library of a layer is linked into, whole, beside
// only the libraries it depends on: when the link succeeds, no code of the
// layer calls a function that only a layer above it defines.
int main() { return 0; }
