// The dialects, one line each, in the order of TSQLDialect: NAME's rules are in NAME.cpp,
// which defines the table NAMEDialect for the value sdNAME. The build compiles the files this
// names, and the engine's list of tables is made from it (and fails to compile when a line is
// out of the enum's order). Included with SQLSCRIPTSPLIT_DIALECT defined.
SQLSCRIPTSPLIT_DIALECT(Generic)
SQLSCRIPTSPLIT_DIALECT(SQLite)
SQLSCRIPTSPLIT_DIALECT(PostgreSQL)
SQLSCRIPTSPLIT_DIALECT(MySQL)
SQLSCRIPTSPLIT_DIALECT(TransactSQL)
SQLSCRIPTSPLIT_DIALECT(Oracle)
SQLSCRIPTSPLIT_DIALECT(Standard)
