/* NOTAS: the fiscal records (sales, purchase and transfer entries), one row per document.
   Owned with the back office, which has many more columns; these are the ones read so
   far: the kind ("E" entry, "S" exit), the order the document came from (PEDIDO_ID, the
   order's ID) and the flag of purchase entries whose goods await price marking. */
CREATE TABLE NOTAS (
  ID              INTEGER NOT NULL,
  ACODEMPRESA     VARCHAR(2),
  TIPO            CHAR(1),
  PEDIDO_ID       INTEGER,
  AG_MARC_PRECOS  CHAR(1) DEFAULT 'F',
  CONSTRAINT PK_NOTAS PRIMARY KEY (ID)
);

CREATE INDEX IDX_NOTAS_PEDIDO ON NOTAS (PEDIDO_ID);
