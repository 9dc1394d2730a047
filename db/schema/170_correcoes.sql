/* CORRECOES_DB: the one-off corrections already applied to this database, one row per
   correction number. The primary key is what lets stations starting at the same moment
   agree on which of them applies a correction: the first insert of a number wins, the
   others wait for it and then meet the key. */
CREATE TABLE CORRECOES_DB (
  COD_CORRECAO  INTEGER NOT NULL,
  APLICADA_EM   TIMESTAMP DEFAULT CURRENT_TIMESTAMP,
  CONSTRAINT PK_CORRECOES_DB PRIMARY KEY (COD_CORRECAO)
);
