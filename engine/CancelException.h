// Raised by a progress step after the user pressed Cancel. It carries
// nothing; the engine lets it pass and never catches it.
#pragma once

class CancelException
{};
