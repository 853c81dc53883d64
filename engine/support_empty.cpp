// Keeps empty object libraries valid.
