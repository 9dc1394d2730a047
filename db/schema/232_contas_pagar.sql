/* CONTASPAGAR: the payable titles of each company, owned by the back office (which has
   many more columns); these are the ones read so far: due date, status ("A" open), the
   supplier (FORNECEDOR.ACODFORNECEDOR) and the document number. */
CREATE TABLE CONTASPAGAR (
  ID            INTEGER NOT NULL,
  ACODEMPRESA   VARCHAR(2) NOT NULL,
  DATA_VENCTO   TIMESTAMP,
  VALOR         NUMERIC(15,2) DEFAULT 0,
  STATUS        CHAR(1) DEFAULT 'A',
  FORNECEDOR_ID INTEGER,
  DOCUMENTO     VARCHAR(30),
  CONSTRAINT PK_CONTASPAGAR PRIMARY KEY (ID)
);

CREATE INDEX IDX_CONTASPAGAR_VENCTO ON CONTASPAGAR (DATA_VENCTO);
