/* NOTAS_EVENTOS: the events registered with SEFAZ for an electronic document (prior
   issue "110140" EPEC, cancellation, correction letter), one row per event with the
   answer's XML. */
CREATE SEQUENCE NOTAS_EVENTOS_IDGEN;

CREATE TABLE NOTAS_EVENTOS (
  ID             INTEGER NOT NULL,
  NOTA_ID        INTEGER NOT NULL,
  TIPO_EVENTO    VARCHAR(6) NOT NULL,
  SEQUENCIA      SMALLINT DEFAULT 1,
  DATAHORA       TIMESTAMP,
  NUM_PROTOCOLO  VARCHAR(20),
  EVENTO_XML     BLOB SUB_TYPE TEXT,
  AUT_XML        BLOB SUB_TYPE TEXT,
  CONSTRAINT PK_NOTAS_EVENTOS PRIMARY KEY (ID),
  CONSTRAINT FK_NOTAS_EVENTOS_NOTA FOREIGN KEY (NOTA_ID) REFERENCES NOTAS (ID) ON DELETE CASCADE
);

CREATE INDEX IDX_NOTAS_EVENTOS_NOTA ON NOTAS_EVENTOS (NOTA_ID, TIPO_EVENTO);

/* NOTAS_ENVIOS: SEFAZ's answer to an issue whose number SEFAZ has spent or may have spent
   (authorised "E", authorised late "T", denied "D", no answer "A"), written and committed
   on a transaction of its own before the sale's transaction stores anything, so that a
   rollback or a stop of the station never loses it. No foreign key: the document row may
   still be uncommitted in the sale's transaction. */
CREATE SEQUENCE NOTAS_ENVIOS_IDGEN;

CREATE TABLE NOTAS_ENVIOS (
  ID             INTEGER NOT NULL,
  NOTA_ID        INTEGER NOT NULL,
  CHAVE_ACESSO   VARCHAR(44) NOT NULL,
  NUM_LOTE       INTEGER,
  ASTATUS        CHAR(1) NOT NULL,
  CSTAT          VARCHAR(3),
  NUM_PROTOCOLO  VARCHAR(20),
  AMBIENTE       SMALLINT,
  DATAHORA       TIMESTAMP DEFAULT CURRENT_TIMESTAMP NOT NULL,
  NFE_XML        BLOB SUB_TYPE TEXT,
  AUT_XML        BLOB SUB_TYPE TEXT,
  /* A number left "A" by a closing that gave up: what SEFAZ held, once asked. Null while
     unsettled; "C" cancelled by the event, "I" voided, "D" denied (spent), "F" refused by
     SEFAZ (ACERTO_MENSAGEM says why). An "F" is asked again until SEFAZ's refusal is final
     (ACERTO_CSTAT 501, a cancellation out of its time) or ACERTO_TENTATIVAS reaches its
     bound (null in older rows: one try); then the supervisor is told, for the shop's IT
     person to settle it at the SEFAZ portal. */
  ACERTO             CHAR(1),
  ACERTO_PROTOCOLO   VARCHAR(20),
  ACERTO_DATAHORA    TIMESTAMP,
  ACERTO_MENSAGEM    VARCHAR(500),
  ACERTO_XML         BLOB SUB_TYPE TEXT,
  ACERTO_TENTATIVAS  SMALLINT,
  ACERTO_CSTAT       SMALLINT,
  CONSTRAINT PK_NOTAS_ENVIOS PRIMARY KEY (ID),
  CONSTRAINT CHK_NOTAS_ENVIOS_ACERTO CHECK (ACERTO IS NULL OR ACERTO IN ('C', 'I', 'D', 'F'))
);

CREATE INDEX IDX_NOTAS_ENVIOS_CHAVE ON NOTAS_ENVIOS (CHAVE_ACESSO);
CREATE INDEX IDX_NOTAS_ENVIOS_NOTA ON NOTAS_ENVIOS (NOTA_ID);
CREATE INDEX IDX_NOTAS_ENVIOS_ACERTO ON NOTAS_ENVIOS (ASTATUS, ACERTO);
