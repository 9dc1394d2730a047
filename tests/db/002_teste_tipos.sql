/* Used by the database layer's own tests: one column of each type the schema uses,
   in the database's character set. */
CREATE TABLE TESTE_TIPOS (
  ID              INTEGER NOT NULL,
  N_SMALLINT      SMALLINT,
  N_INTEGER       INTEGER,
  N_BIGINT        BIGINT,
  N_NUMERIC       NUMERIC(15,2),
  N_DECIMAL       DECIMAL(9,4),
  N_NUMERIC_CURTO NUMERIC(4,1),
  N_DOUBLE        DOUBLE PRECISION,
  T_CHAR          CHAR(10),
  T_VARCHAR       VARCHAR(60),
  D_DATE          DATE,
  D_TIME          TIME,
  D_TIMESTAMP     TIMESTAMP,
  L_BOOLEAN       BOOLEAN,
  B_TEXTO         BLOB SUB_TYPE TEXT,
  B_BINARIO       BLOB SUB_TYPE BINARY,
  CONSTRAINT PK_TESTE_TIPOS PRIMARY KEY (ID)
);
