// Placeholder until the first base sources land.
