// The one source of a target that only precompiles headers for the targets that reuse them.
